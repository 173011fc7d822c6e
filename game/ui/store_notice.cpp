/*
 * Watches the store every update and opens a dialog on the home page when saving fails or a
 * damaged store was moved aside. The panel's own active state picks the branch: while it is up,
 * the code looks for a reason to close it, otherwise for a reason to open it. Both shown_ and
 * dismissed_ block a second automatic opening.
 */
#include "game/ui/store_notice.h"

#include "engine/core/scene.h"
#include "game/shell/main_ui.h"

void StoreNotice::onCreate() {
    if (okButton) okButton->addListener([this] { Hide(); });
    if (panel) panel->setActive(false);
}

bool StoreNotice::homeShown() const {
    Mn_Main_UI* ui = Mn_Main_UI::instance;
    // Needs the whole parent chain active, and counts as not home while no main UI exists.
    return ui && ui->homeScene && ui->homeScene->activeInHierarchy();
}

void StoreNotice::onUpdate() {
    if (!panel) return;
    if (panel->activeSelf()) {
        // Away from the home page (or saving again): put away, and not brought back.
        const eng::Store* store = scene().store;
        bool trouble = store && (!store->ok() || store->movedAside());
        // A dialog opened by a direct Show call has watching_ false, so the store's state does not
        // close it; leaving home still does.
        if (!homeShown() || (watching_ && !trouble)) Hide();
        return;
    }
    if (shown_ || dismissed_ || !homeShown()) return;
    const eng::Store* store = scene().store;
    if (store && (!store->ok() || store->movedAside())) {
        Show(store->problem(), store->movedAside());
        // Set after Show so that only this automatic opening is tied to the trouble ending.
        watching_ = true;
    }
}

void StoreNotice::Show(eng::Store::Problem problem, bool damaged) {
    using P = eng::Store::Problem;
    // Starts on the write-failed text so the pointer is valid even for a value no case handles.
    const std::string* text = &writeFailedText;
    switch (problem) {
    case P::Busy: text = &busyText; break;
    case P::DiskFull: text = &diskFullText; break;
    case P::ReadOnly: text = &readOnlyText; break;
    case P::NoFolder: text = &noFolderText; break;
    case P::WriteFailed: text = &writeFailedText; break;
    // A named problem wins over damage: Busy with damaged true shows busyText under
    // cannotSaveTitle, and the damaged wording needs None.
    case P::None: text = damaged ? &damagedText : &writeFailedText; break;
    }
    if (title) title->text = problem == P::None && damaged ? damagedTitle : cannotSaveTitle;
    if (reason) reason->text = *text;
    shown_ = true;
    if (panel) panel->setActive(true);
    scene().log.info("notice: " + (title ? title->text : cannotSaveTitle) + " (" + *text + ")");
}

void StoreNotice::Hide() {
    // Set on every way of closing, so leaving home counts as dismissing just as OK does.
    dismissed_ = true;
    if (panel) panel->setActive(false);
}

void StoreNotice::reflect(eng::FieldVisitor& v) {
    v.field("panel", panel);
    v.field("title", title);
    v.field("reason", reason);
    v.field("okButton", okButton);
    v.field("cannotSaveTitle", cannotSaveTitle);
    v.field("damagedTitle", damagedTitle);
    v.field("busyText", busyText);
    v.field("diskFullText", diskFullText);
    v.field("readOnlyText", readOnlyText);
    v.field("noFolderText", noFolderText);
    v.field("writeFailedText", writeFailedText);
    v.field("damagedText", damagedText);
}

ENG_REGISTER(StoreNotice);

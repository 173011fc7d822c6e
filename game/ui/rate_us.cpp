/*
 * Runs a star-rating dialog that can open the app's store page. Creation builds the link and hooks
 * up the buttons; a star tap sets countStars, which decides whether submit can be pressed, and
 * submit opens the link and hides the dialog a second later. Showing and hiding also make paired
 * calls on the current level through Mn_Main_UI, which toggling the node directly would skip.
 */
#include "game/ui/rate_us.h"

#include "engine/platform/device.h"
#include "engine/scenefile/loader.h"
#include "engine/scenefile/resources.h"
#include "engine/core/scene.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

namespace {
constexpr const char* kStoreLinkPrefix = "market://details?id=";
constexpr const char* kDefaultPackageId = "com.trickbox.game";
}

// Gives the default id when res is null, the file is absent, parsing throws, or packageId is not a
// string, so a number such as 42 is ignored too.
std::string RateUsDialog::PackageId(const eng::Resources* res) {
    if (!res || !res->exists(kAppConfig, ".json")) return kDefaultPackageId;
    try {
        auto doc = eng::parseJsonFile(res->resolve(kAppConfig, ".json"));
        if (doc.contains("packageId") && doc["packageId"].is_string()) return doc["packageId"].get<std::string>();
    } catch (const std::exception&) {
    }
    return kDefaultPackageId;
}

void RateUsDialog::onCreate() {
    androidUrl = std::string(kStoreLinkPrefix) + PackageId(scene().resources) + "/";
    GrayStarsControl();
    SetActForBtn();
}

void RateUsDialog::GrayStarsControl() {
    for (size_t i = 0; i < grayStars.size(); ++i) {
        // A null entry does not shift the others: the position in grayStars is the star's number,
        // so list order is rating order.
        if (!grayStars[i]) continue;
        if (auto* b = grayStars[i]->get<eng::Button>()) {
            int star = static_cast<int>(i);
            b->addListener([this, star] { ChooseStar(star); });
        }
    }
}

void RateUsDialog::SetActForBtn() {
    if (noThanksBtn) noThanksBtn->addListener([this] { HideRateUsPopUp(); });
    if (submitBtn) submitBtn->addListener([this] { RateUs(); });
}

void RateUsDialog::ChooseStar(int i) {
    switch (i) {
        case 0: countStars = 1; break;
        case 1: countStars = 2; break;
        case 2: countStars = 3; break;
        case 3: countStars = 4; break;
        default: countStars = 5; break;
    }
    // Index 1 gives 2 stars and disables submit; index 2 gives 3 and enables it.
    if (submitBtn) submitBtn->interactable = countStars >= 3;
    Yasuo(countStars, yellowStars, grayStars);
}

void RateUsDialog::ShowRateUsPopUp() {
    node()->setActive(true);
    if (Mn_Main_UI* ui = Mn_Main_UI::instance) StaticFunction::DeactiveBehaviour(ui->levelToPlay, ui->currentLevel);
}

void RateUsDialog::HideRateUsPopUp() {
    node()->setActive(false);
    if (Mn_Main_UI* ui = Mn_Main_UI::instance) StaticFunction::ActiveBehaviour(ui->levelToPlay, ui->currentLevel);
}

void RateUsDialog::RateUs() {
    // Queued before the device check, so the dialog closes even when there is no device to open
    // the link.
    Mn_Corotine::DelayFunc(this, 1.0f, [this] { HideRateUsPopUp(); });
    if (scene().device) scene().device->openUrl(androidUrl);
}

void RateUsDialog::Yasuo(int count, const std::vector<eng::Node*>& yellowStars, const std::vector<eng::Node*>& grayStars) {
    for (int i = 0; i < count; ++i) {
        // The shorter list sets the limit: count 5 with 4 yellow and 5 gray nodes swaps pairs 0 to
        // 3.
        if (i >= static_cast<int>(yellowStars.size()) || i >= static_cast<int>(grayStars.size())) break;
        Riven(yellowStars[i], grayStars[i]);
    }
}

void RateUsDialog::Riven(eng::Node* firstObj, eng::Node* secondObj) {
    if (firstObj) firstObj->setActive(true);
    if (secondObj) secondObj->setActive(false);
}

void RateUsDialog::reflect(eng::FieldVisitor& v) {
    v.field("noThanksBtn", noThanksBtn);
    v.field("submitBtn", submitBtn);
    v.field("yellowStars", yellowStars);
    v.field("grayStars", grayStars);
}

ENG_REGISTER(RateUsDialog);

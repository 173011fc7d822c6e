/*
 * Gives levels their shared win, reset and vibration steps, and turns pointer input into clicks,
 * drags and release checks on the objects inside them. Each frame a CheckClick casts a short ray
 * on press, moves or scales the node it hit while the pointer is held, and hands the release to
 * HandleEndClick, where subclasses can ask their level whether it is won. A win goes back through
 * Level::HandleWin, which waits before moving on to the next level. Release reads the level's won
 * flag, so the two classes depend on each other during that wait.
 */
#include "game/framework/level.h"

#include "engine/platform/device.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/utilities.h"
#include "game/services/audio_manager.h"
#include "game/shell/main_ui.h"
#include "game/ui/level_select.h"

// ---- Level ----

void Level::onCreate() {
    if (!instance) instance = this;
}

void Level::ResetLevel() {
    if (dialog) dialog->setActive(false);
    if (mousePoint) mousePoint->setActive(false);
    if (ChooseLevel::Instance && ChooseLevel::Instance->bottomContent) ChooseLevel::Instance->ShowBtmContent();
}

void Level::HandleWin(eng::Node* /*currentObj*/) {
    won_ = true;
    // Owned by this behaviour: switching the level off before it fires cancels the hand-over.
    Mn_Corotine::DelayFunc(this, timeToGoNextLevel, [this] { PlayComplete(); });
}

void Level::PlayComplete() {
    if (FinishTick::Instance) FinishTick::Instance->FnTickWin();
    if (AudioManager::Instance) AudioManager::Instance->Play("HandClap");
    if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
}

void Level::Vibrate() {
    // The settings popup's vibration toggle: 1 means the player turned it off.
    if (StoredSettings::isVibrate.Read(scene().store) == 1) return;
    if (scene().device) scene().device->vibrate();
}

void Level::ShowMousePoint() {
    if (!mousePoint) return;
    auto& in = scene().input;
    if (in.pointerHeld()) {
        mousePoint->setActive(true);
        mousePoint->setPosition(scene().camera.screenToWorld(in.pointerPosition(), 10));
    }
    // Tested after the held branch, so a frame that reports both states ends with the marker
    // hidden.
    if (in.pointerWentUp()) mousePoint->setActive(false);
}

void Level::onDisable() { cancelDelays(); }

void Level::reflect(eng::FieldVisitor& v) {
    v.field("Level_Index", Level_Index);
    v.field("dialog", dialog);
    v.field("mousePoint", mousePoint);
    v.field("timeToGoNextLevel", timeToGoNextLevel);
}

// ---- CheckClick ----

void CheckClick::onCreate() {
    // LevelObject and DropObject override this without calling it, so creating one of those does
    // not set instance.
    if (!instance) instance = this;
}

void CheckClick::onUpdate() {
    auto& in = scene().input;
    const auto& cam = scene().camera;

    if (in.pointerWentDown()) {
        // Recorded before the hit test: a press on empty space must count too, or Release would
        // refuse the stroke that began there.
        pressNumber_ = in.pressNumber();
        eng::Vec3 origin = cam.screenToWorld(in.pointerPosition(), 0);
        hits = scene().physics().rayCastAll(origin.xy(), {0, 1}, 0.1f);
        // A miss leaves currentObj on the node of an earlier press, if there was one; Release
        // tells the cases apart by hits being empty.
        if (hits.empty()) return;
        currentObj = hits.front().node;
        // Returns before pressed is set, so a press on an erasable sprite starts no drag.
        if (currentObj->get<MaskFinger>()) {
            HandleFirstClick(currentObj);
            return;
        }
        pressed = true;
        // Keeps the grab offset so the node does not jump to the pointer: pressed at x 5 with the
        // node at 3, the offset is 2, and a pointer at 6 puts the node at 4.
        oldPosMouse = cam.screenToWorld(in.pointerPosition(), 10) - currentObj->localPosition();
        HandleClick(currentObj);
    } else if (in.pointerHeld()) {
        eng::Vec3 p = cam.screenToWorld(in.pointerPosition(), 10);
        if (!pressed || !currentObj) return;
        // The mode flags and default position come from the hit node's script, while
        // mountXDistance, scaleForce and the drag state are this script's own.
        CheckClick* c = currentObj->get<CheckClick>();
        if (!c) return;  // tappable, not draggable
        if (c->canMove) currentObj->setLocalPosition(p - oldPosMouse);
        if (c->canMoveX) {
            currentObj->setLocalPosition(p - oldPosMouse);
            eng::Vec3 local = currentObj->localPosition();
            if (local.y != c->defaultPosY) local.y = c->defaultPosY;
            // With centre 2 and half-width 1, a drag to 3.6 stops at 3 and one to 0.5 stops at 1.
            const float x0 = c->defaultPosX, d = mountXDistance;
            if (local.x > x0 + d) local.x = x0 + d;
            if (local.x < x0 - d) local.x = x0 - d;
            currentObj->setLocalPosition(local);
        }
        if (c->canScale) {
            float previousY;
            if (!CheckClickScaleFirst) {
                oldPosMouse = p;
                CheckClickScaleFirst = true;
                previousY = p.y;
            } else {
                previousY = oldPosMouse.y;
            }
            // Additive: every running instance adds its own step.
            float d = (p.y - previousY) * scaleForce;
            eng::Vec3 s = currentObj->localScale() + eng::Vec3{d, d, d};
            // Only x is tested, but a limit sets all three axes, so an uneven scale becomes even
            // there.
            if (s.x <= 0.3f) s = {0.3f, 0.3f, 0.3f};
            if (s.x >= 1) s = {1, 1, 1};
            currentObj->setLocalScale(s);
            oldPosMouse = p;
        }
    } else if (in.pointerWentUp()) {
        Release();
    }
}

// Nearest Level at or above the node.
static Level* LevelAbove(eng::Node* n) {
    for (; n; n = n->parent())
        if (auto* level = n->get<Level>()) return level;
    return nullptr;
}

// An erasable sprite under `root` that the stroke just released rubbed.
static eng::Node* RubbedThisStroke(eng::Node* root) {
    eng::Node* found = nullptr;
    root->visitMutable([&](eng::Node& n) {
        if (found || !n.activeInHierarchy()) return;
        if (auto* m = n.get<MaskFinger>(); m && m->isRunning() && m->ErasedThisStroke()) found = &n;
    });
    return found;
}

void CheckClick::Release() {
    // Cleared ahead of the guards, so a refused release still ends the drag.
    pressed = false;
    auto& in = scene().input;
    // The release of a press that began elsewhere (the tap that opened this level).
    if (pressNumber_ != in.pressNumber()) return;
    Level* level = LevelAbove(node());
    if (level && level->HasWon()) return;
    // A stroke that began on empty space and rubbed an erasable sprite is released on that
    // sprite, so what it erased is checked like any stroke that began on it.
    if (hits.empty())
        if (eng::Node* rubbed = RubbedThisStroke(level ? level->node() : node())) currentObj = rubbed;
    HandleEndClick(currentObj);
}

// The walk finishes within one call, so deltaTime is the same at each step and the limit really
// bounds depth: at 0.5 s a frame, the node and nine ancestors are tested. With a zero deltaTime
// only the root ends it. The result is also left in objParent, null on failure.
eng::Node* CheckClick::GetTransformParent(eng::Node*& objParent) {
    objParent = node();
    float sum = 0;
    for (;;) {
        if (objParent->get<Level>()) return objParent;
        sum += scene().time.deltaTime;
        objParent = objParent->parent();
        if (!objParent) return nullptr;
        if (sum >= 5) {
            objParent = nullptr;
            return nullptr;
        }
    }
}

void CheckClick::reflect(eng::FieldVisitor& v) {
    v.field("canMove", canMove);
    v.field("canMoveX", canMoveX);
    v.field("canScale", canScale);
    v.field("scaleForce", scaleForce);
    v.field("defaultPosY", defaultPosY);
    v.field("defaultPosX", defaultPosX);
    v.field("mountXDistance", mountXDistance);
}

ENG_REGISTER(Level);
ENG_REGISTER(CheckClick);

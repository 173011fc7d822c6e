#include "game/ui/level_select.h"

#include <algorithm>

#include "engine/scenefile/loader.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

// The home page shows the ~140 level buttons as pages of a grid (columns x rows, 4 x 4 by
// default) that the player turns with a horizontal swipe or the arrow buttons. The strip
// on a phone screen fits 16 thumb-sized buttons; pages keep every button that size without
// a scroll view. The strip slides to the page, and only the buttons of the page on screen stay live
// once it has settled, so nothing off screen takes a press.

Mn_Main_UI* LevelButtonControl::shell() const { return mainUI ? mainUI : Mn_Main_UI::instance.get(); }

void LevelButtonControl::onCreate() {
    if (!Instance) Instance = this;
    InitFirst();
    SetInformationForButton();
}

void LevelButtonControl::InitFirst() {
    Mn_Main_UI* ui = shell();
    _totalLevelCanPlay = ui && ui->levelToPlay ? ui->levelToPlay->childCount() : 0;
    try {
        templateButton = scene().resources->loadTemplate(path);
    } catch (const std::exception& e) {
        scene().log.error(std::string("Level buttons: ") + e.what());
        templateButton.reset();
    }
    // The buttons slide as one row of pages, so they need a parent of their own that
    // moves without the strip's panel.
    if (!slideAllLevel || slideAllLevel == node()) slideAllLevel = scene().createNode("LevelSlide", node());
    LoadControls();
    LevelButtons.clear();
    if (templateButton && _totalLevelCanPlay > 0)
        LevelButtons = Base_Pooling::Pooling_Objects_Active(*templateButton, _totalLevelCanPlay, scene(), slideAllLevel);
    for (size_t i = 0; i < LevelButtons.size(); ++i) {
        eng::Node* b = LevelButtons[i];
        b->name = "LevelButton" + std::to_string(i + 1);
        b->setLocalPosition(CellPosition(static_cast<int>(i)));
    }
    if (prevPageButton) prevPageButton->addListener([this] { ShowPage(page_ - 1, true); });
    if (nextPageButton) nextPageButton->addListener([this] { ShowPage(page_ + 1, true); });
}

void LevelButtonControl::LoadControls() {
    if (controlsPath.empty()) return;
    eng::Node* controls = nullptr;
    try {
        controls = eng::instantiate(scene(), *scene().resources->loadTemplate(controlsPath), node(), true);
    } catch (const std::exception& e) {
        scene().log.error(std::string("Level strip controls: ") + e.what());
        return;
    }
    auto button = [&](const char* name) -> eng::Button* {
        eng::Node* n = controls->find(name);
        return n ? n->get<eng::Button>() : nullptr;
    };
    if (!prevPageButton) prevPageButton = button("prevPageButton");
    if (!nextPageButton) nextPageButton = button("nextPageButton");
    if (!pageLabel) pageLabel = controls->find("pageLabel");
    // Button pictures not set on the strip come with the controls.
    if (LevelIcons.empty()) {
        for (const char* name : {"IconLevelCanPlay", "IconLockLevel"}) {
            eng::Node* n = controls->find(name);
            auto* img = n ? n->get<eng::UiImage>() : nullptr;
            LevelIcons.push_back(img ? img->sprite : nullptr);
        }
    }
}

int LevelButtonControl::ReachedIndex() const { return StoredSettings::levelReached.Read(scene().store); }

void LevelButtonControl::SetInformationForButton() {
    const int reached = ReachedIndex();
    for (int i = 0; i < static_cast<int>(LevelButtons.size()); ++i) {
        eng::Node* b = LevelButtons[i];
        if (auto* button = b->get<eng::Button>()) {
            button->removeAllListeners();
            button->addListener([this, i] {
                if (Mn_Main_UI* ui = shell()) ui->HandleClickChoseLevel(i);
            });
        }
        auto* label = b->getInChildren<eng::Text>();
        auto* picture = b->get<eng::UiImage>();
        eng::Node* completedMark = b->child(1);
        eng::Node* currentMark = b->child(2);
        const bool locked = i > reached;
        if (!locked) {
            if (label) {
                label->text = text + std::to_string(i + 1);
                label->color = i < reached ? levelHasPlayedCl : levelCanplayCl;
            }
        } else if (label) {
            label->text.clear();  // the colour stays as it was
        }
        if (auto* button = b->get<eng::Button>()) button->interactable = !locked;
        if (completedMark) completedMark->setActive(i < reached);
        if (currentMark) currentMark->setActive(i == reached);
        auto icon = static_cast<size_t>(locked ? LevelIconType::LockLevel : LevelIconType::LevelCanPlay);
        if (picture && icon < LevelIcons.size() && LevelIcons[icon]) picture->sprite = LevelIcons[icon];
    }
    // Open on the furthest level at start, later on the level the player just left.
    int focus = reached;
    if (refreshed_ && shell()) focus = shell()->currentLevel;
    refreshed_ = true;
    ShowPage(PageOf(std::clamp(focus, 0, std::max(0, _totalLevelCanPlay - 1))), false);
}

int LevelButtonControl::PerPage() const { return std::max(1, columns) * std::max(1, rows); }

int LevelButtonControl::PageCount() const {
    int n = static_cast<int>(LevelButtons.size());
    return std::max(1, (n + PerPage() - 1) / PerPage());
}

int LevelButtonControl::PageOf(int index) const { return std::max(0, index) / PerPage(); }

eng::Vec3 LevelButtonControl::CellPosition(int index) const {
    int page = index / PerPage(), cell = index % PerPage();
    int col = cell % std::max(1, columns), row = cell / std::max(1, columns);
    float x = (col - (columns - 1) / 2.0f) * cellWidth + page * pageWidth;
    float y = ((rows - 1) / 2.0f - row) * cellHeight + gridOffsetY;
    return {x, y, 0};
}

void LevelButtonControl::ShowPage(int page, bool animated) {
    page = std::clamp(page, 0, PageCount() - 1);
    const int from = page_;
    page_ = page;
    eng::Node* strip = slideAllLevel ? slideAllLevel : nullptr;
    if (strip) {
        scene().tweens.killAll(strip);
        eng::Vec3 target = strip->localPosition();
        target.x = stripOriginX_ - page * pageWidth;
        if (!stripOriginKnown_) {
            stripOriginX_ = strip->localPosition().x;
            stripOriginKnown_ = true;
            target.x = stripOriginX_ - page * pageWidth;
        }
        if (animated && from != page) {
            // Both pages are on screen while the strip slides.
            SetPageLive(from, page);
            uint64_t id = scene().tweens.start(strip, eng::TweenKind::MoveLocalX, target, slideSeconds);
            scene().tweens.onComplete(id, [this] { SetPageLive(page_, page_); });
        } else {
            strip->setLocalPosition(target);
            SetPageLive(page, page);
        }
    } else {
        SetPageLive(page, page);
    }
    if (pageLabel) {
        if (auto* t = pageLabel->get<eng::Text>())
            t->text = std::to_string(page + 1) + " / " + std::to_string(PageCount());
    }
    if (prevPageButton) prevPageButton->interactable = page > 0;
    if (nextPageButton) nextPageButton->interactable = page < PageCount() - 1;
}

void LevelButtonControl::SetPageLive(int a, int b) {
    for (int i = 0; i < static_cast<int>(LevelButtons.size()); ++i) {
        int p = PageOf(i);
        LevelButtons[i]->setActive(p == a || p == b);
    }
}

void LevelButtonControl::onUpdate() {
    // A horizontal swipe across the strip turns the page; presses on buttons stay presses
    // because a button only fires when the release lands on it. Presses the buttons took
    // count too: this is the strip's own gesture.
    auto& in = scene().input;
    if (in.rawWentDown()) {
        swipeStart_ = in.pointerPosition();
        swipeTracking_ = InSwipeArea(swipeStart_);
    }
    if (in.rawWentUp() && swipeTracking_) {
        swipeTracking_ = false;
        eng::Vec2 d = in.pointerPosition() - swipeStart_;
        if (std::abs(d.x) >= swipeMinPixels && std::abs(d.x) > 1.5f * std::abs(d.y))
            ShowPage(page_ + (d.x < 0 ? 1 : -1), true);
    }
}

bool LevelButtonControl::InSwipeArea(eng::Vec2 p) const {
    if (auto* r = node()->get<eng::UiRect>()) return r->contains(p);
    return true;
}

void LevelButtonControl::reflect(eng::FieldVisitor& v) {
    v.field("mainUI", mainUI);
    v.field("levelHasPlayedCl", levelHasPlayedCl);
    v.field("levelCanplayCl", levelCanplayCl);
    v.field("slideAllLevel", slideAllLevel);
    v.field("LevelIcons", LevelIcons);
    v.field("path", path);
    v.field("text", text);
    v.field("columns", columns);
    v.field("rows", rows);
    v.field("cellWidth", cellWidth);
    v.field("cellHeight", cellHeight);
    v.field("pageWidth", pageWidth);
    v.field("slideSeconds", slideSeconds);
    v.field("swipeMinPixels", swipeMinPixels);
    v.field("prevPageButton", prevPageButton);
    v.field("nextPageButton", nextPageButton);
    v.field("pageLabel", pageLabel);
    v.field("controlsPath", controlsPath);
    v.field("gridOffsetY", gridOffsetY);
}

ENG_REGISTER(LevelButtonControl);

void GetPageIndex::SetCurrentPageIndex(int value) {
    if (value >= maxPageIndex) value = maxPageIndex;
    if (value < startPageIndex) value = startPageIndex;
    currentPageIndex = value;
}

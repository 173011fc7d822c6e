#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/image.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/scenefile/resources.h"
#include "engine/ui/ui.h"

class Mn_Main_UI;
namespace eng { struct Sprite; }

enum class LevelIconType { LevelCanPlay = 0, LockLevel = 1 };

// The strip of level buttons on the home page, and the count of levels.
class LevelButtonControl : public eng::Behaviour {
public:
    ENG_TYPE_NAME(LevelButtonControl)
    static inline eng::StaticRef<LevelButtonControl> Instance;

    Mn_Main_UI* mainUI = nullptr;
    std::shared_ptr<eng::Template> templateButton;
    int _totalLevelCanPlay = 0;
    eng::Color levelHasPlayedCl{1, 1, 1, 1};
    eng::Color levelCanplayCl{1, 1, 1, 1};
    eng::Node* slideAllLevel = nullptr;
    std::vector<std::shared_ptr<eng::Sprite>> LevelIcons;
    std::vector<eng::Node*> LevelButtons;
    std::string path = "ContentHomeUI/ObjectsSlide/LevelPrefab";
    std::string text;

    // Paging of the strip (scene values): a grid of `columns` x `rows` buttons per page,
    // cells in screen pixels, pages `pageWidth` apart along X.
    int columns = 4;
    int rows = 4;
    float cellWidth = 150;
    float cellHeight = 140;
    float gridOffsetY = 40;
    float pageWidth = 720;
    float slideSeconds = 0.25f;
    float swipeMinPixels = 80;
    eng::Button* prevPageButton = nullptr;
    eng::Button* nextPageButton = nullptr;
    eng::Node* pageLabel = nullptr;  // "2 / 9"
    // Arrows, page label and default button pictures, placed on the strip at creation.
    std::string controlsPath = "ContentHomeUI/ObjectsSlide/StripControls";

    void onCreate() override;
    void onUpdate() override;
    void InitFirst();
    void SetInformationForButton();
    void reflect(eng::FieldVisitor& v) override;

    // Pages, counted from 0.
    int Page() const { return page_; }
    int PageCount() const;
    int PageOf(int index) const;
    void ShowPage(int page, bool animated);

private:
    Mn_Main_UI* shell() const;
    int ReachedIndex() const;
    void LoadControls();
    int PerPage() const;
    eng::Vec3 CellPosition(int index) const;
    void SetPageLive(int a, int b);
    bool InSwipeArea(eng::Vec2 p) const;

    int page_ = 0;
    float stripOriginX_ = 0;
    bool stripOriginKnown_ = false;
    eng::Vec2 swipeStart_;
    bool swipeTracking_ = false;
    bool refreshed_ = false;
};

// The in-level bars.
class ChooseLevel : public eng::Behaviour {
public:
    ENG_TYPE_NAME(ChooseLevel)
    static inline eng::StaticRef<ChooseLevel> Instance;
    eng::Node* topContent = nullptr;
    eng::Node* bottomContent = nullptr;

    void onCreate() override;
    void Show();
    void Hide();
    void ShowTopContent();
    void HideTopContent();
    void ShowBtmContent();
    void HideBottomContent();
    void ShowTopAndBtmContent();
    void HideTopAndBtmContent();
    void reflect(eng::FieldVisitor& v) override;
};

// Bounded page index of the level strip.
struct GetPageIndex {
    static inline int startPageIndex = 1;
    static inline int maxPageIndex = 5;
    static inline int currentPageIndex = 0;
    static int StartPageIndex() { return startPageIndex; }
    static int MaxPageIndex() { return maxPageIndex; }
    static int CurrentPageIndex() { return currentPageIndex; }
    static void SetCurrentPageIndex(int value);
};

struct LevelData { int indexLevel = 0; std::string question; };
struct ListLevel { std::vector<LevelData> AllQuesLevel; };

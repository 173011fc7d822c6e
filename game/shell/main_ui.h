#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/ui/ui.h"

class DialogNextLevel;
class ChooseLevel;
class EndGameDialog;
class LoadFailsPopUp;
class RateUsDialog;
class LevelCatalogue;
namespace eng { class ReviewClient; class Runtime; class Resources; class Store; }

// One stored setting: its key and the value it reads as while absent.
struct StoredSetting {
    const char* key;
    int defaultValue;
    // Without a store a setting reads as its default and a write goes nowhere.
    int Read(const eng::Store* store) const;
    void Write(eng::Store* store, int value) const;
    bool Stored(const eng::Store* store) const;
};

// The one table of the keys the game keeps in the stored settings.
namespace StoredSettings {
inline constexpr StoredSetting levelReached{"levelReached", 0};
inline constexpr StoredSetting currentPage{"currentPage", 5};
inline constexpr StoredSetting muted{"muted", 0};
inline constexpr StoredSetting isMuted{"isMuted", 0};
inline constexpr StoredSetting isVibrate{"isVibrate", 0};
inline constexpr StoredSetting all[] = {levelReached, currentPage, muted, isMuted, isVibrate};
}  // namespace StoredSettings

// The shell: owns the level container, selects levels, shows the title and question,
// runs the in-level buttons and hands a won level to the level-complete dialog.
class Mn_Main_UI : public eng::Behaviour {
public:
    ENG_TYPE_NAME(Mn_Main_UI)
    static inline eng::StaticRef<Mn_Main_UI> instance;

    DialogNextLevel* dialogNextLvl = nullptr;
    ChooseLevel* chooseLvl = nullptr;
    EndGameDialog* endGameDialog = nullptr;
    LoadFailsPopUp* failPopUp = nullptr;
    RateUsDialog* rateUsPopUp = nullptr;
    int currentLevel = 0;
    eng::Node* levelToPlay = nullptr;
    eng::Node* homeScene = nullptr;
    eng::Node* helpInformation = nullptr;
    eng::Node* helpText = nullptr;
    eng::Node* textLevel = nullptr;
    eng::Node* questionContent = nullptr;
    eng::Node* homeAndSettings = nullptr;
    eng::Button* resetLevelButton = nullptr;
    eng::Button* skipLevelButton = nullptr;
    eng::Button* homeButton = nullptr;
    eng::Button* closeHelpButton = nullptr;
    eng::Button* openHelpInformation = nullptr;
    eng::Button* showHintButton = nullptr;
    std::vector<std::string> listQuesLevels;
    std::vector<std::string> listHelpsLevels;
    eng::ReviewClient* reviewClient = nullptr;

    // Times Handle_Next_Level ran in this scene (scripts and tests watch it).
    static inline int handOverCount = 0;

    // The outside services the in-level buttons use. By default they go to AdsMng,
    // CheckInternet and AnalyticsMng (and do nothing while a manager is missing);
    // tests put stand-ins here.
    std::function<void(std::function<void()> reward, std::function<void()> fail)> showRewardedAd;
    std::function<bool()> isConnectionNetwork;
    std::function<void(const std::string&)> trackEvent;

    Mn_Main_UI();
    ~Mn_Main_UI() override;
    // The levels of the play order (LoadMainScene hands them over); nullptr for a shell
    // whose container was filled some other way.
    void TakeCatalogue(std::unique_ptr<LevelCatalogue> catalogue);
    LevelCatalogue* Catalogue() const { return catalogue_.get(); }
    // The number of levels: LevelButtonControl's count, or the container's children
    // while there is no level select.
    int TotalLevelCanPlay() const;

    void onCreate() override;
    void onStart() override;
    void onApplicationQuit() override;
    void reflect(eng::FieldVisitor& v) override;

    void InitFirst();
    void InitObjects();
    void InitButtonClick();
    void HandleClickChoseLevel(int idx);
    void Handle_Next_Level();
    void OpenUI();
    void ResetUI();
    void HandleClearLevel();
    void ActivateMainUI();
    void HandleSetTextChoseLevel(int index);
    void ShowHelpInfor(int index);
    void CloseHelpInfor(int index);
    void AfterClickChooseLevel();
    void PlayAgain();
    void Riven();

    // The actions the buttons carry.
    void HomeAction();
    void HintAction();
    void SkipAction();
    void PreviousLevelAction();

private:
    std::shared_ptr<eng::ReviewClient> reviewOwned_;  // what reviewClient points at
    std::unique_ptr<LevelCatalogue> catalogue_;
};

// Question and help texts, one row per Level_Index.
struct Mn_Resources_Data {
    static inline const char* QuestionLevel = "FileData/QuestionLevel";
    static inline const char* LINE_SPLIT_RE = R"(\r\n|\n\r|\n|\r)";
    static inline const char* SPLIT_RE = ",(?=(?:[^\"]*\"[^\"]*\")*(?![^\"]*\"))";
    static std::vector<std::string> GetQuestionForEachLevels();
    static std::vector<std::string> GetHelpsForEachLevels();

    // The rows and fields of a text, split as above; fields keep their quotes.
    static std::vector<std::vector<std::string>> Split(const std::string& text);
    // A field as the player reads it: one the writer put in double quotes (to hold a comma)
    // loses them, and a doubled quote inside stands for one, as in CSV.
    static std::string Unquote(const std::string& field);
    // A row of nothing but white space: an editor's trailing newline, a blank last line.
    static bool BlankRow(const std::vector<std::string>& row);
    // Row numbers (from 0) of rows with fewer than three fields, blank rows aside: a blank
    // row is a fault only for a level that needs it (see LoadMainScene).
    static std::vector<int> MalformedRows(const std::string& text);
    // Row numbers of rows longer than kLongestRow characters. The field pattern's look-ahead
    // recurses once per character in std::regex, so a very long row would exhaust a phone
    // thread's stack; such a row is a content error, reported before it is split.
    static constexpr size_t kLongestRow = 2000;
    static std::vector<int> OverlongRows(const std::string& text);
    // The first row of a text that cannot be split soundly, as "row N ..." ("" when none):
    // one that is not UTF-8 text, or one that leaves a double quote open, which would move
    // its field breaks.
    static std::string UnsplittableRow(const std::string& text);
    // Row numbers of rows whose index field (field 0) is not their own number, blank rows
    // aside. A row deleted or added above them would hand every later level another
    // level's question.
    static std::vector<int> MisnumberedRows(const std::string& text);
    // Where the resource is loaded from; set with the scene and emptied with it.
    static inline eng::StaticRef<eng::Resources> resources;
};

// The entries of a play order file: level paths, trimmed, blank lines skipped, with their
// line numbers (from 1).
struct PlayOrderEntry {
    std::string path;
    int line = 0;
};
std::vector<PlayOrderEntry> ReadPlayOrder(const std::string& text);

// Builds the one scene of the game: the main scene file, then every level of the play
// order under the level container, then wakes it. Throws eng::SceneError on bad content.
eng::Node* LoadMainScene(eng::Runtime& rt, const std::string& mainScene = "main",
                         const std::string& playOrder = "levels/order");

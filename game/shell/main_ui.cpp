/*
 * Checks and loads the game's content, then runs the shell that moves the player between home,
 * levels, help and dialogs. LoadMainScene validates the text resource and the play order before it
 * creates nodes, gives Mn_Main_UI the level catalogue and then awakens the scene.
 * HandleClickChoseLevel is the way into a level that the skip and previous actions share. Two
 * numbers must be kept apart: a level's position in the play order (currentLevel, levelReached,
 * the child index) and its Level_Index, which picks the row of question and help text.
 */
#include "game/shell/main_ui.h"
#include "game/shell/level_catalogue.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "engine/scenefile/loader.h"
#include "engine/sdk/review.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/store.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/services/ads_mng.h"
#include "game/services/analytics_mng.h"
#include "game/services/audio_manager.h"
#include "game/ui/dialogs.h"
#include "game/ui/level_select.h"
#include "game/ui/rate_us.h"

// The constant exists for its initializer, which registers the reset during static initialization.
// handOverCount is static, so a new shell object alone would not set it back to 0.
static const bool kHandOverCountReset = [] {
    eng::registerStaticReset([] { Mn_Main_UI::handOverCount = 0; });
    return true;
}();

// ---- Stored settings ----

int StoredSetting::Read(const eng::Store* store) const { return store ? store->getInt(key, defaultValue) : defaultValue; }
void StoredSetting::Write(eng::Store* store, int value) const {
    if (store) store->setInt(key, value);
}
bool StoredSetting::Stored(const eng::Store* store) const { return store && store->hasKey(key); }

// ---- Mn_Main_UI ----

Mn_Main_UI::Mn_Main_UI() {
    // The defaults look up their service at each call, so the service may be created after the
    // shell, and a caller may replace any of the three functions. Without an AdsMng neither
    // callback runs: no reward and no failure popup.
    showRewardedAd = [](std::function<void()> reward, std::function<void()> fail) {
        if (AdsMng::Instance) AdsMng::Instance->ShowRewardedAd(std::move(reward), std::move(fail));
    };
    isConnectionNetwork = [] { return CheckInternet::IsConnectionNetwork(); };
    trackEvent = [](const std::string& lvl) { AnalyticsMng::TrackEvent(lvl); };
}

Mn_Main_UI::~Mn_Main_UI() = default;

void Mn_Main_UI::TakeCatalogue(std::unique_ptr<LevelCatalogue> catalogue) { catalogue_ = std::move(catalogue); }

int Mn_Main_UI::TotalLevelCanPlay() const {
    // The button control's own count takes precedence over the number of level nodes, so the end
    // of the game can come at a different position than the last child.
    if (LevelButtonControl::Instance) return LevelButtonControl::Instance->_totalLevelCanPlay;
    return levelToPlay ? levelToPlay->childCount() : 0;
}

void Mn_Main_UI::onCreate() {
    if (!instance) instance = this;
    InitFirst();
    InitObjects();
    InitButtonClick();
    reviewOwned_ = std::make_shared<eng::ReviewClient>(&scene().log);
    reviewClient = reviewOwned_.get();
    scene().time.targetFrameRate = 90;
}

void Mn_Main_UI::onStart() {
    if (AdsMng::Instance) AdsMng::Instance->OnShowBanner();
    // The level the play button leads to is the likely first choice.
    if (catalogue_) catalogue_->Prepare(StoredSettings::levelReached.Read(scene().store));
}

void Mn_Main_UI::onApplicationQuit() {
    if (scene().store) scene().store->save();
}

void Mn_Main_UI::reflect(eng::FieldVisitor& v) {
    v.field("dialogNextLvl", dialogNextLvl);
    v.field("chooseLvl", chooseLvl);
    v.field("endGameDialog", endGameDialog);
    v.field("failPopUp", failPopUp);
    v.field("rateUsPopUp", rateUsPopUp);
    v.field("currentLevel", currentLevel);
    v.field("levelToPlay", levelToPlay);
    v.field("homeAndSettings", homeAndSettings);
    v.field("resetLevelButton", resetLevelButton);
    v.field("skipLevelButton", skipLevelButton);
    v.field("homeButton", homeButton);
    v.field("closeHelpButton", closeHelpButton);
    v.field("openHelpInformation", openHelpInformation);
    v.field("showHintButton", showHintButton);
}

void Mn_Main_UI::InitFirst() {
    // A scene without resources leaves the static pointer as it was, so the one set by
    // LoadMainScene stays in use. It must be set before the two lists are read, since both come
    // back empty without it.
    if (scene().resources) Mn_Resources_Data::resources = scene().resources;
    listQuesLevels = Mn_Resources_Data::GetQuestionForEachLevels();
    listHelpsLevels = Mn_Resources_Data::GetHelpsForEachLevels();
}

void Mn_Main_UI::InitObjects() {
    eng::Node* self = node();
    homeScene = Get_Child_Obj::Get_Child(self, "MainStory");
    helpInformation = Get_Child_Obj::Get_Child(self, "HelpInformation");
    helpText = Get_Child_Obj::Get_Child(self, "HelpText");
    textLevel = Get_Child_Obj::Get_Child(self, "LevelIndexText");
    questionContent = Get_Child_Obj::Get_Child(self, "Questioncontent");
}

void Mn_Main_UI::InitButtonClick() {
    if (homeButton) homeButton->addListener([this] { HomeAction(); });
    // currentLevel is read when the button is clicked, not when the listener is added, so one
    // listener serves whichever level is open.
    if (closeHelpButton) closeHelpButton->addListener([this] { CloseHelpInfor(currentLevel); });
    if (openHelpInformation) openHelpInformation->addListener([this] { HintAction(); });
    if (skipLevelButton) {
        // Clearing first leaves this listener as the only one on the button, so a click cannot
        // also trigger an action attached earlier. The buttons above keep what they already had.
        skipLevelButton->removeAllListeners();
        skipLevelButton->addListener([this] { SkipAction(); });
    }
    if (resetLevelButton) {
        resetLevelButton->removeAllListeners();
        resetLevelButton->addListener([this] { PreviousLevelAction(); });
    }
}

void Mn_Main_UI::HandleClickChoseLevel(int idx) {
    if (idx < 0) return;
    // Set before the range check, so it can stand one past the last level. With 20 levels, idx 20
    // opens the end dialog and leaves currentLevel at 20; the previous action then leads to 19,
    // the last level.
    currentLevel = idx;
    if (idx > TotalLevelCanPlay() - 1) {
        if (endGameDialog) endGameDialog->ShowDialog();
        return;
    }
    // Positions count from 0, so these are the tenth and twentieth levels of the play order. The
    // level still opens along with the popup.
    if (idx == 9 || idx == 19) {
        if (rateUsPopUp) rateUsPopUp->ShowRateUsPopUp();
    }
    // Clearing first keeps a single level active, whichever one was open before.
    HandleClearLevel();
    eng::Node* level = levelToPlay ? levelToPlay->child(idx) : nullptr;
    // The first activation builds the level, so its script can be looked up only afterwards.
    // Before that the placeholder carries no Level, and the text would fall back to the play-order
    // position.
    if (level) level->setActive(true);
    if (catalogue_) catalogue_->Prepare(idx + 1);
    ActivateMainUI();
    Level* script = level ? level->get<Level>() : nullptr;
    // A level third in the play order has idx 2; if its script says Level_Index 7, the title reads
    // "Level 8" and the question comes from row 7.
    HandleSetTextChoseLevel(script ? script->Level_Index : idx);
}

void Mn_Main_UI::Handle_Next_Level() {
    ++handOverCount;
    OpenUI();
    if (dialogNextLvl) dialogNextLvl->DialogNextLvlInformation();
}

void Mn_Main_UI::OpenUI() {
    if (AudioManager::Instance) AudioManager::Instance->Play("HandClap");
    // Only the container is switched off, so the level inside keeps its own active flag and
    // ResetUI can bring it back by switching the container on again.
    if (levelToPlay) levelToPlay->setActive(false);
    if (homeAndSettings) homeAndSettings->setActive(false);
    if (chooseLvl) chooseLvl->HideTopAndBtmContent();
    if (dialogNextLvl) {
        dialogNextLvl->Show();
        dialogNextLvl->ActiveFxNextLevel();
    }
}

void Mn_Main_UI::ResetUI() {
    if (dialogNextLvl) {
        dialogNextLvl->DeactiveFxNextLevel();
        dialogNextLvl->Hide();
    }
    if (chooseLvl) chooseLvl->ShowTopAndBtmContent();
    if (levelToPlay) levelToPlay->setActive(true);
    if (homeAndSettings) homeAndSettings->setActive(true);
}

void Mn_Main_UI::HandleClearLevel() {
    if (!levelToPlay) return;
    // A copy: a level's reset may not reorder the container, but stay safe if it does.
    std::vector<eng::Node*> levels = levelToPlay->children();
    for (eng::Node* level : levels) level->setActive(false);
}

void Mn_Main_UI::ActivateMainUI() {
    if (homeScene) homeScene->setActive(false);
    if (textLevel) textLevel->setActive(true);
    if (chooseLvl) chooseLvl->Show();
    if (questionContent) questionContent->setActive(true);
}

void Mn_Main_UI::HandleSetTextChoseLevel(int index) {
    if (!chooseLvl) return;
    eng::Node* bars = chooseLvl->node();
    if (textLevel) {
        // textLevel supplies only the name here: the node that gets the text is the one of that
        // name under chooseLvl. The question below is found the same way.
        if (eng::Node* title = Get_Child_Obj::Get_Child(bars, textLevel->name))
            Mn_Text::SetTextToObject(title, "Level " + std::to_string(index + 1));
    }
    if (questionContent) {
        if (eng::Node* question = Get_Child_Obj::Get_Child(bars, questionContent->name)) {
            bool known = index >= 0 && index < static_cast<int>(listQuesLevels.size());
            if (!known) scene().log.error("no question text for Level_Index " + std::to_string(index));
            // An unknown row still writes an empty text, so the previous level's question does not
            // stay on the card.
            Mn_Text::SetTextToObject(question, known ? listQuesLevels[index] : std::string());
        }
    }
}

void Mn_Main_UI::ShowHelpInfor(int index) {
    eng::Node* level = levelToPlay ? levelToPlay->child(index) : nullptr;
    Level* script = level ? level->get<Level>() : nullptr;
    // `index` is the play-order position, while the help list is ordered by Level_Index. Without a
    // script the position itself serves as the row.
    int row = script ? script->Level_Index : index;
    bool known = row >= 0 && row < static_cast<int>(listHelpsLevels.size());
    if (!known) scene().log.error("no help text for Level_Index " + std::to_string(row));
    Mn_Text::SetTextToObject(helpText, known ? listHelpsLevels[row] : std::string());
    if (chooseLvl) chooseLvl->HideBottomContent();
    if (helpInformation) helpInformation->setActive(true);
    // CloseHelpInfor calls the counterpart, ActiveBehaviour, so both must be given the position of
    // the same level.
    StaticFunction::DeactiveBehaviour(levelToPlay, index);
}

void Mn_Main_UI::CloseHelpInfor(int index) {
    if (helpInformation) helpInformation->setActive(false);
    if (chooseLvl) chooseLvl->ShowBtmContent();
    if (homeAndSettings) homeAndSettings->setActive(true);
    StaticFunction::ActiveBehaviour(levelToPlay, index);
}

void Mn_Main_UI::AfterClickChooseLevel() {
    if (homeScene) homeScene->setActive(true);
    if (chooseLvl) chooseLvl->Hide();
}

void Mn_Main_UI::PlayAgain() {
    StaticFunction::ActiveBehaviour(levelToPlay, currentLevel);
    if (homeAndSettings) homeAndSettings->setActive(true);
    if (homeScene) homeScene->setActive(true);
    if (levelToPlay) levelToPlay->setActive(true);
}

void Mn_Main_UI::Riven() {
    if (!reviewClient) return;
    // The callbacks capture the client pointer instead of the shell, so the client has to live
    // until the flow has answered. A failed request ends the flow without a message.
    eng::ReviewClient* client = reviewClient;
    client->RequestReviewFlow([client](eng::ReviewError error, std::shared_ptr<eng::ReviewInfo> info) {
        if (error != eng::ReviewError::None) return;
        client->LaunchReviewFlow(std::move(info), [](eng::ReviewError) {});
    });
}

void Mn_Main_UI::HomeAction() {
    // The level buttons are refreshed before the home scene comes up, so progress made since the
    // last visit shows at once.
    if (LevelButtonControl::Instance) LevelButtonControl::Instance->SetInformationForButton();
    AfterClickChooseLevel();
    HandleClearLevel();
}

void Mn_Main_UI::HintAction() {
    if (!isConnectionNetwork()) {
        if (failPopUp) failPopUp->ShowPopUp();
        return;
    }
    // The help opens only from the reward callback, and currentLevel is read at that moment, not
    // at the click.
    showRewardedAd([this] { ShowHelpInfor(currentLevel); },
                   [this] { if (failPopUp) failPopUp->ShowPopUp(); });
}

void Mn_Main_UI::SkipAction() {
    auto fail = [this] { if (failPopUp) failPopUp->ShowPopUp(); };
    // Offline, as for the hint, the popup alone: an ad asked for first could still go up
    // from its cache, under the popup, and its reward would move the level the popup holds.
    if (!isConnectionNetwork()) {
        fail();
        return;
    }
    const int reached = StoredSettings::levelReached.Read(scene().store);
    // levelReached is the furthest open position, counted from 0. With reached 4 on level 4, 4 < 5
    // holds and the reward stores 5. With reached 7 on level 4 the other branch moves on and
    // leaves the stored value alone.
    if (reached < currentLevel + 1) {
        // On the furthest level: the skip also unlocks the next one.
        showRewardedAd([this] {
            // On the last level nothing is unlocked or opened, so a skip never stores a position
            // beyond the playable levels.
            if (currentLevel < TotalLevelCanPlay() - 1) {
                eng::Store* store = scene().store;
                StoredSettings::levelReached.Write(store, StoredSettings::levelReached.Read(store) + 1);
                HandleClickChoseLevel(currentLevel + 1);
            }
            trackEvent(std::to_string(currentLevel + 1));
        }, fail);
    } else if (currentLevel < reached) {
        showRewardedAd([this] {
            if (currentLevel < TotalLevelCanPlay() - 1) HandleClickChoseLevel(currentLevel + 1);
            trackEvent(std::to_string(currentLevel + 1));
        }, fail);
    }
}

// From the first level this passes -1, which HandleClickChoseLevel ignores.
void Mn_Main_UI::PreviousLevelAction() { HandleClickChoseLevel(currentLevel - 1); }

ENG_REGISTER(Mn_Main_UI);

// ---- Mn_Resources_Data ----

// Every piece between matches is kept, empty ones and the last one included.
static std::vector<std::string> splitKeepingEmpty(const std::string& text, const std::regex& re) {
    std::vector<std::string> out;
    auto from = text.cbegin();
    std::smatch m;
    // The search stops at an empty match, which would otherwise leave `from` in place and loop
    // forever. With a comma as separator, "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
    // Empty text gives one empty piece, so a row always has a first field.
    while (from != text.cend() && std::regex_search(from, text.cend(), m, re) && m.length(0) > 0) {
        out.emplace_back(from, m[0].first);
        from = m[0].second;
    }
    out.emplace_back(from, text.cend());
    return out;
}

std::vector<std::vector<std::string>> Mn_Resources_Data::Split(const std::string& text) {
    static const std::regex lineRe(LINE_SPLIT_RE, std::regex::ECMAScript);
    static const std::regex fieldRe(SPLIT_RE, std::regex::ECMAScript);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : splitKeepingEmpty(text, lineRe)) rows.push_back(splitKeepingEmpty(line, fieldRe));
    return rows;
}

// Cuts the text into lines only, so that it can run before the field pattern is applied to a row.
// std::regex may recurse with the length of its input, and a very long row could exhaust the
// stack. A row of exactly kLongestRow bytes still passes.
std::vector<int> Mn_Resources_Data::OverlongRows(const std::string& text) {
    static const std::regex lineRe(LINE_SPLIT_RE, std::regex::ECMAScript);
    std::vector<int> bad;
    auto lines = splitKeepingEmpty(text, lineRe);
    for (size_t r = 0; r < lines.size(); ++r)
        if (lines[r].size() > kLongestRow) bad.push_back(static_cast<int>(r));
    return bad;
}

// Offset of the first byte that does not start or continue a well-formed UTF-8 character,
// or npos.
static size_t firstBadUtf8(const std::string& s) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned c = b[i];
        // The lead byte's high bits give the length, and 0 marks a byte that cannot start a
        // character. For C3 A9 the length is 2, and 0x03 shifted left by 6 and joined with 0x29
        // gives 0xE9.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) return i;
        unsigned cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0,
        // below the 0x80 that two bytes require, so it is rejected as overlong.
        static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;  // overlong, surrogate
        i += len;
    }
    return std::string::npos;
}

std::string Mn_Resources_Data::UnsplittableRow(const std::string& text) {
    static const std::regex lineRe(LINE_SPLIT_RE, std::regex::ECMAScript);
    auto lines = splitKeepingEmpty(text, lineRe);
    for (size_t r = 0; r < lines.size(); ++r) {
        const std::string row = "row " + std::to_string(r);
        if (size_t at = firstBadUtf8(lines[r]); at != std::string::npos)
            return row + " is not UTF-8 text (byte " + std::to_string(at) + ")";
        // Enclosing quotes come in pairs and a quote inside a quoted field is written twice, so a
        // well-formed row has an even count. An odd one could make the field pattern cut the row
        // in the wrong places.
        if (std::count(lines[r].begin(), lines[r].end(), '"') % 2 != 0)
            return row + " has a double quote that is never closed";
    }
    return "";
}

// Lists the rows whose first field is not their own position, counted from 0. Blank rows are
// passed over but still counted: after a blank row 3 the next must start with 4. The comparison is
// by text, so "07" does not match 7.
std::vector<int> Mn_Resources_Data::MisnumberedRows(const std::string& text) {
    std::vector<int> bad;
    auto rows = Split(text);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (BlankRow(rows[r])) continue;
        std::string index = Unquote(rows[r].front());
        if (r == 0 && index.rfind("\xEF\xBB\xBF", 0) == 0) index.erase(0, 3);  // an editor's byte-order mark
        size_t b = 0, e = index.size();
        while (b < e && std::isspace(static_cast<unsigned char>(index[b]))) ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(index[e - 1]))) --e;
        if (index.substr(b, e - b) != std::to_string(r)) bad.push_back(static_cast<int>(r));
    }
    return bad;
}

std::string Mn_Resources_Data::Unquote(const std::string& field) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
    std::string out;
    out.reserve(field.size() - 2);
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        out += field[i];
        // A doubled quote yields one: "say ""hi""" with its outer quotes becomes say "hi". The
        // last condition keeps the closing quote from being taken as the second half of a pair.
        if (field[i] == '"' && field[i + 1] == '"' && i + 2 < field.size()) ++i;
    }
    return out;
}

// A row of separators alone has several fields and so is not blank. An empty field counts as
// blank, which lets a line break at the end of the text pass the row checks.
bool Mn_Resources_Data::BlankRow(const std::vector<std::string>& row) {
    if (row.size() != 1) return false;
    for (unsigned char c : row.front())
        if (!std::isspace(c)) return false;
    return true;
}

std::vector<int> Mn_Resources_Data::MalformedRows(const std::string& text) {
    std::vector<int> bad;
    auto rows = Split(text);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() < 3 && !BlankRow(rows[r])) bad.push_back(static_cast<int>(r));
    return bad;
}

// Returns one entry per row, so the result is indexed by Level_Index. Without resources, or when
// the text fails to load, it is empty, and the shell then logs each lookup as unknown.
static std::vector<std::string> fieldOfEveryRow(size_t field) {
    std::vector<std::string> out;
    if (!Mn_Resources_Data::resources) return out;
    std::string text;
    try {
        text = Mn_Resources_Data::resources->loadText(Mn_Resources_Data::QuestionLevel);
    } catch (const std::exception&) {
        return out;
    }
    // A row short of the field still gets an entry, so later rows keep their Level_Index.
    for (auto& row : Mn_Resources_Data::Split(text))
        out.push_back(field < row.size() ? Mn_Resources_Data::Unquote(row[field]) : std::string());
    return out;
}

std::vector<std::string> Mn_Resources_Data::GetQuestionForEachLevels() { return fieldOfEveryRow(1); }
std::vector<std::string> Mn_Resources_Data::GetHelpsForEachLevels() { return fieldOfEveryRow(2); }

// ---- Building the game's scene ----

static std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::vector<PlayOrderEntry> ReadPlayOrder(const std::string& text) {
    static const std::regex lineRe(Mn_Resources_Data::LINE_SPLIT_RE, std::regex::ECMAScript);
    std::vector<PlayOrderEntry> entries;
    auto lines = splitKeepingEmpty(text, lineRe);
    for (size_t i = 0; i < lines.size(); ++i)
        if (std::string p = trimmed(lines[i]); !p.empty()) entries.push_back({p, static_cast<int>(i) + 1});
    return entries;
}

eng::Node* LoadMainScene(eng::Runtime& rt, const std::string& mainScene, const std::string& playOrder) {
    // A static, non-owning pointer: the runtime must live as long as anything reads the texts
    // through it.
    Mn_Resources_Data::resources = &rt.resources;
    const std::string textPath = Mn_Resources_Data::QuestionLevel;

    // Shifted texts are worse than no start: refuse a broken text resource up front.
    std::string text;
    try {
        text = rt.resources.loadText(textPath);
    } catch (const std::exception& e) {
        throw eng::SceneError(textPath + ": " + e.what());
    }
    // The order of the checks matters. Length comes first because the last two checks run the
    // field pattern, then encoding and quotes, because field counts and row numbers mean little
    // until a row can be split.
    if (auto longRows = Mn_Resources_Data::OverlongRows(text); !longRows.empty())
        throw eng::SceneError(textPath + ": row " + std::to_string(longRows.front()) + " is longer than " +
                              std::to_string(Mn_Resources_Data::kLongestRow) + " characters");
    if (std::string fault = Mn_Resources_Data::UnsplittableRow(text); !fault.empty())
        throw eng::SceneError(textPath + ": " + fault);
    if (auto bad = Mn_Resources_Data::MalformedRows(text); !bad.empty())
        throw eng::SceneError(textPath + ": row " + std::to_string(bad.front()) + " has fewer than three fields");
    if (auto bad = Mn_Resources_Data::MisnumberedRows(text); !bad.empty()) {
        const int r = bad.front();
        throw eng::SceneError(textPath + ": row " + std::to_string(r) + " starts with index \"" +
                              Mn_Resources_Data::Split(text)[r].front() + "\", not " + std::to_string(r) +
                              " (a row missing or added above it?)");
    }
    const auto rows = Mn_Resources_Data::Split(text);

    std::string orderText;
    try {
        orderText = rt.resources.loadText(playOrder);
    } catch (const std::exception& e) {
        throw eng::SceneError(playOrder + ": " + e.what());
    }
    const std::vector<PlayOrderEntry> entries = ReadPlayOrder(orderText);
    if (entries.empty()) throw eng::SceneError(playOrder + ": the play order lists no levels");
    // A level listed twice plays twice, which the game survives; likely a slip all the same.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (entries[k].path == entries[i].path) {
                rt.scene.log.error(playOrder + ": line " + std::to_string(entries[i].line) + " lists " + entries[i].path +
                                   " again (first on line " + std::to_string(entries[k].line) + ")");
                break;
            }

    std::string mainFile;
    try {
        mainFile = rt.resources.resolve(mainScene, ".json");
    } catch (const std::exception& e) {
        throw eng::SceneError(mainScene + ": " + e.what());
    }

    eng::Scene& scene = rt.scene;
    // Marks where this load's nodes begin, so a failure can park those and leave earlier ones
    // alone.
    const size_t before = scene.nodeCount();
    std::unique_ptr<LevelCatalogue> catalogue;
    try {
        eng::Node* root = eng::loadSceneFile(scene, mainFile);
        eng::Node* container = root->find("LevelToPlay");
        if (!container) throw eng::SceneError(mainFile + ": no level container node \"LevelToPlay\"");
        // The shell keeps the catalogue, whose nodes build themselves through it.
        Mn_Main_UI* ui = root->getInChildren<Mn_Main_UI>();
        if (!ui) throw eng::SceneError(mainFile + ": no node carries the shell (Mn_Main_UI)");
        catalogue = std::make_unique<LevelCatalogue>(scene, rt.resources);
        for (const PlayOrderEntry& e : entries) {
            std::string file;
            try {
                file = rt.resources.resolve(e.path, ".json");
            } catch (const std::exception& err) {
                throw eng::SceneError(playOrder + ": line " + std::to_string(e.line) + ": " + err.what());
            }
            LevelCatalogue::Entry entry = LevelCatalogue::Describe(e.path, file, e.line);
            // A level without its row would start on a blank question card.
            const int row = entry.levelIndex;
            // The row check lets blank rows through, so a level pointing at one is caught here by
            // its field count.
            if (row < 0 || row >= static_cast<int>(rows.size()) || rows[row].size() < 3)
                throw eng::SceneError(textPath + ": no question and help row for level \"" + entry.rootName + "\" (" +
                                      e.path + ", Level_Index " + std::to_string(row) + ")");
            // Levels are added in play order because the shell uses one position for both the
            // container's child and the catalogue's entry. Other children ahead of them would
            // shift the two apart.
            catalogue->Add(std::move(entry), container);
        }
        // Handed over before awaken, so the shell's onStart finds the catalogue and can prepare a
        // level.
        ui->TakeCatalogue(std::move(catalogue));
        scene.awaken(root);
        return root;
    } catch (...) {
        // Nodes are never destroyed: park what was built so none of it runs or draws.
        if (catalogue) catalogue->Disown();
        if (scene.nodeCount() > before) scene.parkNodesFrom(before);
        throw;
    }
}

// Kills the real game with SIGKILL, again and again, on one data folder, and checks after every
// kill that the store opens clean and that everything saved before the kill is still there.
//
//   trickbox_killtest --binary build/trickbox --kills 200 [--seed N] [--work DIR] [--keep]
//
// Each round starts `trickbox --headless --play` on a script that plays on from the stored
// progress: the current level's solution, the level-complete dialog, Next, the interstitial,
// the next levels, now and then a settings toggle. The game runs with TRICKBOX_STORE_TRACE so
// its stderr says when each write begins and when it is on disk; the kill lands at one of
// these moments, in turn: a random time, right after a won level is saved, on the
// level-complete dialog, during the interstitial, inside a save (between its begin and done).
// A value counts as achieved once its "done" line is read; one whose write began but had not
// reported done may read either way.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/store.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

enum class Moment { Random, AfterWin, OnDialog, DuringAd, InsideSave };
constexpr Moment kMoments[] = {Moment::Random, Moment::AfterWin, Moment::OnDialog, Moment::DuringAd, Moment::InsideSave};
const char* name(Moment m) {
    switch (m) {
    case Moment::Random: return "random";
    case Moment::AfterWin: return "after a win";
    case Moment::OnDialog: return "on the dialog";
    case Moment::DuringAd: return "during an ad";
    case Moment::InsideSave: return "inside a save";
    }
    return "?";
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// json with // comments, as the game's content is written.
json parseContent(const std::string& text) { return json::parse(text, nullptr, true, true); }

// The solutions of the play order, by level number - 1.
std::vector<json> solutions(const fs::path& content) {
    std::vector<json> out;
    std::istringstream order(readFile(content / "levels" / "order.txt"));
    std::string line;
    while (std::getline(order, line)) {
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty()) continue;
        json doc = parseContent(readFile(content / (line + ".json")));
        out.push_back(doc.value("solution", json::array()));
    }
    return out;
}

// Plays on from level index `reached`: up to `count` levels, each won, its dialog shown, Next.
json roundScript(const std::vector<json>& sol, int reached, int count, bool toggle, double dialogWait) {
    json steps = json::array();
    steps.push_back({{"wait", 3.0}});  // the ads fill, as a player's first seconds
    if (toggle) {
        steps.push_back({{"press", "openSettingPanelButton"}});
        steps.push_back({{"wait", 0.4}});
        steps.push_back({{"press", "soundButton"}});
        steps.push_back({{"press", "openSettingPanelButton"}});
        steps.push_back({{"wait", 0.2}});
    }
    for (int k = 0; k < count && reached + k < static_cast<int>(sol.size()); ++k) {
        int index = reached + k;
        const json& s = sol[index];
        if (s.empty() || !s[0].is_object() || !s[0].contains("level")) steps.push_back({{"level", index + 1}});
        for (const json& step : s) steps.push_back(step);
        steps.push_back({{"wait", dialogWait}});
        steps.push_back({{"press", "goNextLvlBtn"}});
        if (k == 0) {
            // The first Next of a run shows the interstitial; the player looks at it a while.
            steps.push_back({{"expect", "active:HouseInterstitial"}, {"within", 1.0}});
            steps.push_back({{"wait", dialogWait}});
            steps.push_back({{"press", "HouseInterstitial/adCloseButton"}});
        }
        steps.push_back({{"wait", 0.5}});
    }
    steps.push_back({{"wait", 1.0}});
    return steps;
}

struct Round {
    bool killed = false;
    bool exited = false;
    int exitCode = 0;
    std::map<std::string, int> done;      // on disk before the kill
    std::map<std::string, int> pending;   // begun, not reported done
    std::vector<int> won;                 // level numbers whose level-complete dialog came up
    std::string tail;                     // last lines, for a failure report
};

const std::regex kWon(R"re(^store-trace: level complete (\d+)$)re");
const std::regex kTrace(R"re(^store-trace: (begin|done|kept) saving "([^"]*)"=(-?\d+)$)re");

Round play(const std::string& binary, const fs::path& data, const fs::path& script, Moment moment, std::mt19937& rng,
           int randomMaxMs) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 1);
        close(fds[0]);
        close(fds[1]);
        setenv("TRICKBOX_STORE_TRACE", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string d = data.string(), p = script.string();
        execl(binary.c_str(), binary.c_str(), "--headless", "--data-dir", d.c_str(), "--play", p.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);

    Round r;
    auto start = Clock::now();
    bool timed = false;
    Clock::time_point killAt = start;
    auto killIn = [&](int lo, int hi) {
        timed = true;
        killAt = Clock::now() + std::chrono::milliseconds(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    if (moment == Moment::Random) killIn(0, randomMaxMs);
    bool won = false;     // a level was won and saved in this round
    int savesSeen = 0;    // for inside-save: which begin to kill on
    int saveToKill = std::uniform_int_distribution<int>(0, 3)(rng);
    std::string buf;
    auto kill9 = [&] {
        if (!r.killed) kill(pid, SIGKILL);
        r.killed = true;
    };
    auto handle = [&](const std::string& line) {
        r.tail += line + "\n";
        if (r.tail.size() > 4000) r.tail.erase(0, r.tail.size() - 4000);
        std::smatch m;
        if (std::regex_match(line, m, kWon)) {
            // The player sees the level won: that progress is achieved from here on.
            r.won.push_back(std::stoi(m[1]));
            won = true;
            if (moment == Moment::AfterWin) kill9();
            if (moment == Moment::OnDialog) killIn(1, 15);
        } else if (std::regex_match(line, m, kTrace)) {
            std::string phase = m[1], key = m[2];
            int value = std::stoi(m[3]);
            if (phase == "begin") {
                r.pending[key] = value;
                if (moment == Moment::InsideSave && savesSeen++ == saveToKill) kill9();
            } else if (phase == "done") {
                r.done[key] = value;
                r.pending.erase(key);
            } else {
                r.pending.erase(key);  // kept in memory only: not achieved on disk
            }
        } else if (moment == Moment::DuringAd && won && line.find("begin queueing event \"ad_impression\"") != std::string::npos) {
            killIn(0, 10);
        }
    };
    char chunk[4096];
    for (bool open = true; open;) {
        int timeout = -1;
        if (timed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - Clock::now()).count();
            timeout = left < 0 ? 0 : static_cast<int>(left);
        }
        pollfd p{fds[0], POLLIN, 0};
        int n = poll(&p, 1, timeout);
        if (n == 0 && timed) {
            kill9();
            timed = false;
            continue;
        }
        ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got <= 0) break;
        buf.append(chunk, static_cast<size_t>(got));
        for (size_t nl; (nl = buf.find('\n')) != std::string::npos;) {
            handle(buf.substr(0, nl));
            buf.erase(0, nl + 1);
        }
        if (r.killed) open = false;
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        r.killed = true;
    } else {
        r.killed = false;
        r.exited = WIFEXITED(status);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return r;
}

int usage() {
    std::fprintf(stderr, "usage: trickbox_killtest --binary PATH [--kills N] [--seed N] [--work DIR] [--keep]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary;
    int kills = 20;
    unsigned seed = 1;
    fs::path work;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--binary") binary = next();
        else if (a == "--kills") kills = std::atoi(next().c_str());
        else if (a == "--seed") seed = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--work") work = next();
        else if (a == "--keep") keep = true;
        else return usage();
    }
    if (binary.empty() || kills <= 0) return usage();
    if (work.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "trickbox-killtest-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return usage();
        work = tmpl;
    }
    const fs::path data = work / "data", script = work / "round.json";
    fs::create_directories(data);
    const std::vector<json> sol = solutions(TRICKBOX_CONTENT_DIR);
    const int last = static_cast<int>(sol.size()) - 1;
    std::mt19937 rng(seed);

    std::map<std::string, int> achieved;  // on disk, as last checked
    std::map<std::string, int> killsBy;
    int rounds = 0, killed = 0, lost = 0, unclean = 0, scriptFailures = 0, levelsWon = 0;
    // The store as the game will find it: opened clean, nothing achieved missing.
    auto check = [&](int round) {
        std::vector<std::string> lines;
        eng::Store store(data.string(), [&](const std::string& l) { lines.push_back(l); });
        bool aside = false;
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) aside = true;
        if (!store.ok() || store.movedAside() || aside || !lines.empty()) {
            ++unclean;
            std::fprintf(stderr, "round %d: the store did not open clean%s\n", round, aside ? " (a file was moved aside)" : "");
            for (const auto& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
        }
        for (auto& [key, value] : achieved) {
            int now = store.getInt(key, -99999);
            // Progress may be further than recorded (a write cut short that landed), never behind.
            if (key == "levelReached" ? now < value : now != value) {
                ++lost;
                std::fprintf(stderr, "round %d: \"%s\" is %d, %d was achieved\n", round, key.c_str(), now, value);
                achieved[key] = now;  // one loss is counted once
            }
        }
        return store.getInt("levelReached", 0);
    };
    auto t0 = Clock::now();
    for (int attempt = 0; killed < kills && attempt < kills * 3; ++attempt) {
        int reached = check(rounds);
        {
            // Every level played through: a new player on the same phone starts over.
            if (reached >= last) {
                eng::Store store(data.string(), [](const std::string&) {});
                store.setInt("levelReached", 0);
                reached = 0;
                achieved["levelReached"] = 0;
            }
        }

        Moment moment = kMoments[attempt % std::size(kMoments)];
        bool toggle = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
        std::ofstream(script) << roundScript(sol, reached, 3, toggle, 2.0).dump();
        Round r = play(binary, data, script, moment, rng, 1200);
        ++rounds;
        if (r.killed) {
            ++killed;
            ++killsBy[name(moment)];
        } else if (r.exitCode != 0) {
            ++scriptFailures;
            std::fprintf(stderr, "round %d: the game exited with %d; its last lines:\n%s", rounds, r.exitCode, r.tail.c_str());
        }
        // What this round saved for sure; a write cut short may have landed or not.
        for (const auto& [key, value] : r.done) achieved[key] = value;
        // A level won is progress achieved, whatever the store said: the next level, up to the last.
        for (int number : r.won) achieved["levelReached"] = std::max(achieved["levelReached"], std::min(number, last));
        {
            eng::Store peek(data.string(), [](const std::string&) {});
            for (const auto& [key, value] : r.pending)
                if (peek.getInt(key, -99999) == value) achieved[key] = value;
            levelsWon += static_cast<int>(r.won.size());
        }
    }
    check(rounds);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("kill test: %d kills in %d runs (", killed, rounds);
    bool first = true;
    for (const auto& [m, n] : killsBy) {
        std::printf("%s%s %d", first ? "" : ", ", m.c_str(), n);
        first = false;
    }
    std::printf("), %d levels won, %d lost values, %d unclean opens, %d failed runs, %.1f s\n", levelsWon, lost, unclean,
                scriptFailures, seconds);
    if (!keep) fs::remove_all(work);
    return killed >= kills && lost == 0 && unclean == 0 && scriptFailures == 0 ? 0 : 1;
}

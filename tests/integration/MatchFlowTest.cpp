// Matches from start to finish as a player lives them, through the real program driven by
// --input-script: from the boot scene through the lobby into Training, Solo and HeliRun in a
// row, each to its end screen and back to a lobby that starts the next one; Team won and lost;
// Play again; the early-exit penalty. The save files are read back with rotorstorm-save. Under
// a display the result screens are also taken as screenshots into test-output/match-flow/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ProgramRun.h"

namespace {

using namespace rs_test;
namespace fs = std::filesystem;

// An input script built by frame, at the fixed step of 0.02 s (50 frames a second).
class Script {
public:
    Script& Key(int frame, const char* key) {
        _s << frame << " press " << key << "\n" << frame + 1 << " release " << key << "\n";
        return *this;
    }
    Script& Click(int frame, int x, int y) {
        _s << frame << " mouse " << x << " " << y << "\n";
        _s << frame + 1 << " press MouseLeft\n" << frame + 2 << " release MouseLeft\n";
        return *this;
    }
    Script& Hold(int frame, int until, const char* key) {
        _s << frame << " press " << key << "\n" << until << " release " << key << "\n";
        return *this;
    }
    Script& MouseBy(int frame, int dx, int dy) {
        _s << frame << " mouseby " << dx << " " << dy << "\n";
        return *this;
    }
    Script& Text(int frame, const char* text) {
        _s << frame << " text \"" << text << "\"\n";
        return *this;
    }
    // The lobby's mode chooser, a mode's button (its height on the chooser), START; the very
    // first start shows the controls first, which Enter confirms.
    Script& Start(int frame, int modeY, bool firstStart = false) {
        Click(frame, 170, 510).Click(frame + 5, 640, modeY).Click(frame + 10, 170, 360);
        return firstStart ? Key(frame + 15, "Return") : *this;
    }
    std::string str() const { return _s.str(); }

private:
    std::ostringstream _s;
};

// The lobby's mode chooser at 1280x720.
constexpr int kTrainingButton = 470;
constexpr int kHeliRunButton = 408;
constexpr int kSoloButton = 346;
// The result screen's Play again (bottom middle, left of Next) and the pause menu's Exit.
constexpr int kPlayAgainX = 520;
constexpr int kPlayAgainY = 46;
constexpr int kPauseExitX = 640;
constexpr int kPauseExitY = 280;
constexpr int kPauseSettingsY = 350;

// The elements of an array of a dumped record (the save tool keeps them under "$items").
const nlohmann::json& Items(const nlohmann::json& array) {
    static const nlohmann::json kNone = nlohmann::json::array();
    return array.is_object() && array.contains("$items") ? array["$items"] : kNone;
}

// Whether the object at `path` is shown in the dump: active (objects default to active) and,
// when it has a canvas of its own, with that canvas on.
bool ActiveAt(const nlohmann::json& objects, std::string_view path) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    for (const nlohmann::json& o : objects) {
        if (!o.is_object() || o.value("name", "") != name) {
            continue;
        }
        if (!o.value("active", true)) {
            return false;
        }
        if (slash == std::string_view::npos) {
            for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
                if (c.value("type", "") == "Canvas" && !c.value("enabled", true)) {
                    return false;
                }
            }
            return true;
        }
        if (auto children = o.find("children"); children != o.end()) {
            return ActiveAt(*children, path.substr(slash + 1));
        }
    }
    return false;
}

// The object at `path` of the first scene that has it, or null.
const nlohmann::json* ObjectAt(const nlohmann::json& objects, std::string_view path) {
    const std::size_t slash = path.find('/');
    for (const nlohmann::json& o : objects) {
        if (!o.is_object() || o.value("name", "") != path.substr(0, slash)) {
            continue;
        }
        if (slash == std::string_view::npos) {
            return &o;
        }
        if (auto children = o.find("children"); children != o.end()) {
            return ObjectAt(*children, path.substr(slash + 1));
        }
    }
    return nullptr;
}

float ScaleAt(const nlohmann::json& dump, std::string_view path) {
    for (const nlohmann::json& scene : dump.at("scenes")) {
        if (const nlohmann::json* o = ObjectAt(scene.at("objects"), path)) {
            return o->value("scale", nlohmann::json::array({0.0, 0.0, 0.0}))[0].get<float>();
        }
    }
    return 0.0f;
}

bool Shown(const nlohmann::json& dump, std::string_view path) {
    for (const nlohmann::json& scene : dump.at("scenes")) {
        if (ActiveAt(scene.at("objects"), path)) {
            return true;
        }
    }
    return false;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The logged result line of a match: its rank and its score.
bool LoggedResult(const std::string& output, int& rank, bool& win, int& score) {
    static const std::regex line(R"(match result: \d+ rank (\d+) win (true|false) .* score (\d+))");
    std::smatch m;
    if (!std::regex_search(output, m, line)) {
        return false;
    }
    rank = std::stoi(m[1]);
    win = m[2] == "true";
    score = std::stoi(m[3]);
    return true;
}

// A count as the screens write it: digits grouped in thousands ("10,275").
std::string Digits(int value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

// A pilot's profile, made from the boot scene the way a new player makes it.
void NewPilot(const fs::path& data) {
    const ProgramRun run = Rotorstorm(
        "--headless --frames 120 --data-dir " + data.string() + " --input-script " +
        WriteScript(data.parent_path(), "2 text \"Maverick\"\n4 press Return\n").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(fs::exists(data / "user"));
}

// Training, then Solo, then HeliRun, from the boot scene and without a restart.
struct ThreeMatches {
    static constexpr int kTraining = 150;                  // a new pilot's first start
    static constexpr int kTrainingOk = kTraining + 15700;  // its dialog, after the 5 minutes
    static constexpr int kSolo = 16100;
    static constexpr int kSoloNext = kSolo + 21900;  // the result screen, after 7 minutes
    static constexpr int kRun = kSolo + 22200;
    static constexpr int kRunContinue = kRun + 1200;  // the death menu after three hearts
    static constexpr int kRunNext = kRun + 2200;      // ... and again, after three more
    static constexpr int kRunResultNext = kRun + 2400;
    static constexpr int kEnd = kRun + 2700;

    static std::string Text() {
        Script s;
        s.Text(2, "Maverick").Key(4, "Return");
        s.Start(kTraining, kTrainingButton, true).Key(kTrainingOk, "Return");
        s.Start(kSolo, kSoloButton);
        // Into the fight: a click takes the mouse, then full throttle and a climb, the view
        // swung round, the guns and the rockets fired now and then.
        s.Click(kSolo + 400, 640, 360).Hold(kSolo + 410, kSolo + 2400, "W");
        s.Hold(kSolo + 410, kSolo + 560, "Space");
        for (int i = 0; i < 20; ++i) {
            const int at = kSolo + 600 + 90 * i;
            s.Hold(at, at + 40, "MouseLeft").Key(at + 50, "F");
            s.MouseBy(at + 60, i % 8 < 4 ? 40 : -40, 0);
        }
        s.Key(kSoloNext, "Return");
        s.Start(kRun, kHeliRunButton);
        // X destroys the player's own helicopter; each heart comes back 4 s later.
        for (int i = 0; i < 3; ++i) {
            s.Key(kRun + 400 + 300 * i, "X");
        }
        s.Key(kRunContinue, "Return");
        for (int i = 0; i < 3; ++i) {
            s.Key(kRun + 1400 + 300 * i, "X");
        }
        s.Key(kRunNext, "Escape").Key(kRunResultNext, "Return");
        return s.str();
    }
};

TEST(MatchFlow, ThreeMatchesInARowEachEndOnTheirScreenAndReturnToALobbyThatStartsTheNext) {
    const fs::path dir = WorkDir("match-flow-three");
    const fs::path data = dir / "data";
    const std::string script = WriteScript(dir, ThreeMatches::Text()).string();
    auto run = [&](int frames) {
        fs::remove_all(data);
        return Rotorstorm("--headless --dump-scene --dt 0.02 --seed 7 --data-dir " + data.string() +
                          " --input-script " + script + " --frames " + std::to_string(frames));
    };

    {  // Training ends on its own dialog and credits nothing.
        const ProgramRun r = run(ThreeMatches::kTrainingOk - 20);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(Count(r.output, "OnEndGame()"), 1) << r.output;
        const auto dump = SceneDump(r.output);
        ASSERT_TRUE(dump && !dump->is_discarded());
        EXPECT_EQ(TextAt(*dump, "Persistent/Dialog/text"), "Training Completed!");
        EXPECT_EQ(r.output.find("match result:"), std::string::npos) << r.output;
        EXPECT_EQ(Items(Dump(data / "stats")["root"]["games"]).size(), 0u);
    }

    int rank = 0;
    int score = 0;
    {  // Solo: the result screen with the place, the kills and the reward credited.
        const ProgramRun r = run(ThreeMatches::kSoloNext - 20);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        bool win = false;
        ASSERT_TRUE(LoggedResult(r.output, rank, win, score)) << r.output;
        EXPECT_EQ(win, rank == 1);
        const auto dump = SceneDump(r.output);
        ASSERT_TRUE(dump && !dump->is_discarded());
        EXPECT_TRUE(Shown(*dump, "HUD/MenuEndGame/MenuTeam"));
        EXPECT_FALSE(Shown(*dump, "HUD/MenuEndGame/MenuHighScore"));
        EXPECT_FALSE(Shown(*dump, "HUD/UIGame"));
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/title"), win ? "Victory :)" : "Scores");
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuTeam/rank/value"), "#" + std::to_string(rank));
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuTeam/rank/player_name"), "Maverick");
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuTeam/reward/value"), Digits(score));
        EXPECT_EQ(Dump(data / "user")["root"]["coin"], 10000 + score);
    }

    {  // HeliRun: the death menu's Next leads to "Your Score" beside the old high score.
        const ProgramRun r = run(ThreeMatches::kRunResultNext - 20);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(Count(r.output, "HeliRun over:"), 2) << "Continue refilled the hearts";
        const auto dump = SceneDump(r.output);
        ASSERT_TRUE(dump && !dump->is_discarded());
        EXPECT_FALSE(Shown(*dump, "HUD/MenuDead"));
        EXPECT_TRUE(Shown(*dump, "HUD/MenuEndGame/MenuHighScore"));
        EXPECT_FALSE(Shown(*dump, "HUD/MenuEndGame/MenuTeam"));
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/title"), "Your Score");
        const nlohmann::json stats = Dump(data / "stats");
        const nlohmann::json& high = stats["root"]["highScore"];
        ASSERT_TRUE(high.is_object()) << stats.dump();
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuHighScore/level/value"),
                  std::to_string(high["level"].get<int>()));
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuHighScore/kills/value"),
                  std::to_string(high["kills"].get<int>()));
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuHighScore/score/value"),
                  Digits(high["score"].get<int>()));
        // A first run beats no old score.
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuHighScore/oldScore/value"), "0");
    }

    // The whole way: three times into a map and back to a lobby that works.
    const ProgramRun r = run(ThreeMatches::kEnd);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "scene \"lobby\" loaded"), 4) << r.output;
    EXPECT_EQ(Count(r.output, "DoLoadGame()"), 3) << r.output;
    const auto dump = SceneDump(r.output);
    ASSERT_TRUE(dump && !dump->is_discarded());
    EXPECT_TRUE(Shown(*dump, "Lobby/PagePlay"));
    EXPECT_FALSE(Shown(*dump, "Persistent/LoadingAnim")) << "no loading left standing";
    EXPECT_EQ(TextAt(*dump, "Lobby/User/coin/value"), Digits(10000 + score));
    // The counter's pop ran to its end instead of freezing small.
    EXPECT_FLOAT_EQ(ScaleAt(*dump, "Lobby/User/coin/value"), 1.0f);
    const nlohmann::json stats = Dump(data / "stats");
    ASSERT_EQ(Items(stats["root"]["games"]).size(), 1u) << stats.dump();
    EXPECT_EQ(Items(stats["root"]["games"]).at(0)["matchCount"], 1);
    EXPECT_EQ(Items(stats["root"]["games"]).at(0)["winCount"], rank == 1 ? 1 : 0);
    const nlohmann::json inventory = Dump(data / "inventory");
    EXPECT_EQ(Items(inventory["root"]["aircrafts"]).at(0)["damaged"], rank > 3) << inventory.dump();
}

// The match's own screens, from the boot scene: the big map, the pause menu, its settings, the
// exit question, and the way back to the lobby.
TEST(MatchFlow, TheMatchsScreensOpenFromTheBootSceneAndTheExitLeadsBack) {
    const fs::path dir = WorkDir("match-flow-screens");
    const fs::path data = dir / "data";
    Script s;
    s.Text(2, "Maverick").Key(4, "Return").Start(150, kTrainingButton, true);
    s.Key(450, "M");                             // the big map
    s.Key(500, "M").Key(520, "L");               // back, then the pause menu
    s.Click(550, kPauseExitX, kPauseSettingsY);  // its Settings
    s.Key(580, "Escape").Key(600, "L");          // closed; the pause menu again
    s.Click(610, kPauseExitX, kPauseExitY);      // Exit asks first
    s.Key(640, "Return");                        // Yes
    const std::string script = WriteScript(dir, s.str()).string();
    const struct {
        int frame;
        const char* shown;  // what is up at that frame
        const char* hidden;
    } moments[] = {
        {470, "HUD/UIMap", "HUD/UIGame"},        {540, "HUD/MenuGame", "HUD/UIMap"},
        {570, "HUD/Settings", "HUD/MenuGame"},   {595, "HUD/UIGame", "HUD/Settings"},
        {630, "Persistent/Dialog", "HUD/UIMap"},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.frame);
        fs::remove_all(data);
        const ProgramRun r =
            Rotorstorm("--headless --dump-scene --dt 0.02 --seed 7 --data-dir " + data.string() +
                       " --input-script " + script + " --frames " + std::to_string(m.frame));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto dump = SceneDump(r.output);
        ASSERT_TRUE(dump && !dump->is_discarded());
        EXPECT_TRUE(Shown(*dump, m.shown));
        EXPECT_FALSE(Shown(*dump, m.hidden));
        if (std::string_view(m.shown) == "Persistent/Dialog") {
            EXPECT_EQ(TextAt(*dump, "Persistent/Dialog/text"), "Do you want to exit the game?");
        }
    }
    fs::remove_all(data);
    const ProgramRun r = Rotorstorm("--headless --dt 0.02 --seed 7 --data-dir " + data.string() +
                                    " --input-script " + script + " --frames 800");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "scene \"lobby\" loaded"), 2) << r.output;
    // Training pays nothing and leaving it early costs nothing.
    EXPECT_EQ(Items(Dump(data / "inventory")["root"]["aircrafts"]).at(0)["damaged"], false);
}

// A copy of the assets whose bot arena leaves the Blue side without its anti-aircraft gun: the
// Red pilot's team has more standing and wins as soon as the match starts.
fs::path AssetsWithoutBlueGun(const fs::path& dir) {
    const fs::path assets = dir / "assets";
    fs::remove_all(assets);
    fs::copy(fs::path(RS_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    std::string text;
    {
        std::ifstream in(assets / "scenes/bot_arena.json", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    const std::size_t at = text.find("\"Base AA 61\"");
    const std::size_t begin = text.rfind(",\n    {", at);
    const std::size_t end = text.find("\n    }", at);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos && begin != std::string::npos && end != std::string::npos) {
        text.erase(begin, end + 6 - begin);
    }
    std::ofstream(assets / "scenes/bot_arena.json") << text;
    return assets;
}

TEST(MatchFlow, TeamIsWonByTheSideWithMoreStandingAndLostOnATie) {
    const fs::path dir = WorkDir("match-flow-team");
    const struct {
        const char* name;
        bool blueGunRemoved;
        bool win;
    } cases[] = {{"tie", false, false}, {"won", true, true}};
    const std::string script = WriteScript(dir, Script().Key(4900, "Return").str()).string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir / c.name / "data";
        fs::remove_all(data.parent_path());
        fs::create_directories(data);
        NewPilot(data);
        const std::string assets =
            c.blueGunRemoved ? " --assets " + AssetsWithoutBlueGun(dir).string() : "";
        const std::string common =
            "--headless --dump-scene --scene bot_arena --mode team "
            "--aircraft heli_wasp --seed 1 --dt 0.02 --data-dir " +
            data.string() + assets;
        // 90 s of match and the result screen 3 s after its end.
        const ProgramRun r = Rotorstorm(common + " --frames 4880");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        int rank = 0;
        bool win = false;
        int score = 0;
        ASSERT_TRUE(LoggedResult(r.output, rank, win, score)) << r.output;
        EXPECT_EQ(win, c.win);
        EXPECT_EQ(rank, c.win ? 1 : 2);
        const auto dump = SceneDump(r.output);
        ASSERT_TRUE(dump && !dump->is_discarded());
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/title"), c.win ? "Victory :)" : "Defeat :(");
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuTeam/rank/value"), "#" + std::to_string(rank));
        EXPECT_EQ(TextAt(*dump, "HUD/MenuEndGame/MenuTeam/reward/value"), Digits(score));
        const nlohmann::json stats = Dump(data / "stats");
        EXPECT_EQ(Items(stats["root"]["games"]).at(0)["winCount"], c.win ? 1 : 0) << stats.dump();
        const nlohmann::json inventory = Dump(data / "inventory");
        EXPECT_EQ(Items(inventory["root"]["aircrafts"]).at(0)["damaged"], !c.win)
            << inventory.dump();
        EXPECT_EQ(Dump(data / "user")["root"]["coin"], 10000 + score);

        // Next: the video (refused at once headless), then the lobby.
        const ProgramRun next = Rotorstorm(common + " --frames 5100 --input-script " + script);
        ASSERT_EQ(next.exitCode, 0) << next.output;
        EXPECT_NE(next.output.find("scene \"lobby\" loaded"), std::string::npos) << next.output;
    }
}

TEST(MatchFlow, PlayAgainReloadsTheMapAndOnlyALateExitDamagesTheAircraft) {
    const fs::path dir = WorkDir("match-flow-again");
    const fs::path data = dir / "data";
    NewPilot(data);
    const std::string common =
        "--headless --scene bot_arena --mode solo --aircraft heli_wasp "
        "--seed 3 --dt 0.02 --data-dir " +
        data.string();

    // The result screen frees the cursor, so its button takes the click.
    const std::string again = Script().Click(4900, kPlayAgainX, kPlayAgainY).str();
    const ProgramRun r =
        Rotorstorm(common + " --frames 5100 --input-script " + WriteScript(dir, again).string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "scene \"bot_arena\" loaded"), 2) << r.output;
    EXPECT_EQ(Count(r.output, "OnStartGame()"), 2) << r.output;
    EXPECT_EQ(r.output.find("scene \"lobby\" loaded"), std::string::npos) << r.output;

    // L opens the pause menu, Exit asks, Enter says Yes: 25 s in nothing happens to the
    // aircraft, 31 s in it is damaged. The match starts in the first frames of the map.
    const struct {
        int seconds;
        bool damaged;
    } exits[] = {{25, false}, {31, true}};
    for (const auto& e : exits) {
        SCOPED_TRACE(e.seconds);
        fs::remove_all(data);
        NewPilot(data);
        const int at = 5 + e.seconds * 50;
        const std::string leave = Script()
                                      .Key(at, "L")
                                      .Click(at + 10, kPauseExitX, kPauseExitY)
                                      .Key(at + 20, "Return")
                                      .str();
        const ProgramRun left = Rotorstorm(common + " --frames " + std::to_string(at + 200) +
                                           " --input-script " + WriteScript(dir, leave).string());
        ASSERT_EQ(left.exitCode, 0) << left.output;
        EXPECT_NE(left.output.find("scene \"lobby\" loaded"), std::string::npos) << left.output;
        const nlohmann::json inventory = Dump(data / "inventory");
        EXPECT_EQ(Items(inventory["root"]["aircrafts"]).at(0)["damaged"], e.damaged)
            << inventory.dump();
    }
}

// The end screens as a player sees them.
TEST(MatchFlow, ScreenshotsOfTheEndScreens) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    const fs::path dir = WorkDir("match-flow-shots");
    const fs::path out = fs::path(RS_TEST_OUTPUT_DIR) / "match-flow";
    fs::create_directories(out);
    const fs::path data = dir / "data";
    NewPilot(data);
    const std::string window = "--width 1280 --height 720 --dt 0.02 --seed 1 --data-dir " +
                               data.string() + " --aircraft heli_wasp ";
    // Three hearts lost; then the death menu's Next (Escape) for the score. Each script in its
    // own folder, since a script file is named alike.
    const std::string deaths = Script().Key(300, "X").Key(600, "X").Key(900, "X").str();
    fs::create_directories(dir / "down");
    fs::create_directories(dir / "score");
    const struct {
        const char* name;
        std::string args;
    } shots[] = {
        {"team_victory", "--scene bot_arena --mode team --frames 320 --assets " +
                             AssetsWithoutBlueGun(dir).string()},
        {"helirun_down", "--scene map_helirun --mode helirun --frames 1080 --input-script " +
                             WriteScript(dir / "down", deaths).string()},
        {"helirun_score",
         "--scene map_helirun --mode helirun --frames 1200 --input-script " +
             WriteScript(dir / "score", deaths + Script().Key(1100, "Escape").str()).string()},
    };
    for (const auto& s : shots) {
        const fs::path png = out / (std::string(s.name) + ".png");
        const ProgramRun run = Rotorstorm(window + s.args + " --screenshot " + png.string());
        if (run.output.find("Continuing without graphics") != std::string::npos) {
            GTEST_SKIP() << "no usable OpenGL on this display";
        }
        EXPECT_EQ(run.exitCode, 0) << s.name << "\n" << run.output;
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0u, 10000u) << s.name;
    }

    // With a window the videos play: the house clip before the lobby (Next) and before the run
    // goes on (Continue), and each leads on when it ends.
    fs::create_directories(dir / "next");
    fs::create_directories(dir / "continue");
    const ProgramRun next =
        Rotorstorm(window + "--scene bot_arena --mode team --frames 760 --assets " +
                   (dir / "assets").string() + " --input-script " +
                   WriteScript(dir / "next", Script().Key(320, "Return").str()).string());
    EXPECT_NE(next.output.find("Ads: playing the house clip on \"video\""), std::string::npos)
        << next.output;
    EXPECT_NE(next.output.find("scene \"lobby\" loaded"), std::string::npos) << next.output;
    const ProgramRun goOn = Rotorstorm(
        window + "--scene map_helirun --mode helirun --frames 1520 --input-script " +
        WriteScript(dir / "continue", deaths + Script().Key(1100, "Return").Key(1460, "X").str())
            .string());
    EXPECT_NE(goOn.output.find("Ads: playing the house clip on \"rewardedVideo\""),
              std::string::npos)
        << goOn.output;
    EXPECT_EQ(Count(goOn.output, "HeliRun over:"), 1) << goOn.output;
    // The six-second clip ends, the helicopter is back and flies on to lose a fourth heart.
    EXPECT_EQ(Count(goOn.output, "HeliRun heart lost:"), 4) << goOn.output;
}

}  // namespace

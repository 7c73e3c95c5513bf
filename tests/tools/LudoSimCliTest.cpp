// ludo-sim as a program: malformed input names the key on stderr, exits with 2
// and writes nothing else; a good scenario writes JSON lines ending in a summary.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Each test hands a scenario text to RunSim, which puts it in a file, runs the built program on it
// through the shell and collects the exit status and both output streams in an Outcome. The
// assertions then work on that text alone, so they hold the program to its exit codes and exact
// wording. Rows of refused input sit in one table that drives a parameterised test, and the single
// tests below it cover broken syntax, a scripted run and the time limit. Calls in one process
// share the same three file names, so they must run one after another.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file, so an empty
// result alone does not prove that the program ran. The tests therefore check the status as well.
std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Outcome RunSim(const std::string& input) {
  // TempDir ends in a separator, so the name is appended directly. The process id keeps test
  // processes running in parallel apart: process 4321 uses ludo_sim_cli_4321 with .json, .out and
  // .err. A later call in the same process overwrites all three.
  const std::string base = ::testing::TempDir() + "ludo_sim_cli_" + std::to_string(::getpid());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it. A named stream could still hold the text in its buffer when
  // the command starts.
  std::ofstream(base + ".json") << input;
  // The single quotes keep spaces in the paths from splitting the command, so the paths themselves
  // must contain no single quote. The two streams go to separate files because the tests judge
  // them separately.
  std::string cmd = std::string("'") + LUDO_SIM_PATH + "' '" + base + ".json' >'" + base + ".out' 2>'" + base + ".err'";
  int raw = std::system(cmd.c_str());
  Outcome o;
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
  // and WEXITSTATUS turns it back into 2. Anything but a normal exit becomes -1, which no exit
  // code can equal.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = Slurp(base + ".out");
  o.err = Slurp(base + ".err");
  return o;
}

struct BadInput {
  const char* json;
  // The top-level key the message must name, without quotes. For a bad value inside an object it
  // is still the outer key: a loss of 1.5 within link is expected under link.
  const char* key;
};

const BadInput kBad[] = {
    {R"({"ais":2})", "humans"},
    {R"({"humans":1})", "ais"},
    {R"({"humans":1,"ais":1,"seed":-3})", "seed"},
    {R"({"humans":1,"ais":1,"view":"top"})", "view"},
    {R"({"humans":1,"ais":1,"dice":[1,7]})", "dice"},
    {R"({"humans":1,"ais":1,"taps":"0"})", "taps"},
    {R"({"humans":1,"ais":1,"human":"bot"})", "human"},
    {R"({"humans":1,"ais":1,"stop":{"turn":3}})", "stop"},
    {R"({"humans":1,"ais":1,"positions":[[1,2,3,4]]})", "positions"},
    {R"({"humans":1,"ais":1,"max_sim_seconds":0})", "max_sim_seconds"},
    {R"({"humans":1,"ais":1,"screen":[540]})", "screen"},
    {R"({"humans":1,"ais":1,"stationary_die":"yes"})", "stationary_die"},
    {R"({"humans":1,"ais":1,"speed":3})", "speed"},
    {R"({"humans":3,"ais":2})", "ais"},
    // Numbers beyond a double, and integers beyond 64 bits, are refused by their key.
    {R"({"humans":1,"ais":1,"max_sim_seconds":1e400})", "max_sim_seconds"},
    {R"({"humans":1,"ais":1,"stop":{"turns":1e400}})", "stop"},
    {R"({"humans":1,"ais":1,"dice":[3,-1e999]})", "dice"},
    {R"({"humans":1,"ais":1,"speed":1e400})", "speed"},
    {R"({"humans":1,"ais":1,"positions":[[18446744073709551615,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[18446744073709551614,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"seed":18446744073709551615})", "seed"},
    // Set-ups no match can reach.
    {R"({"humans":1,"ais":1,"positions":[[66,66,66,66],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[-1,-1,-1,-1],[76,77,76,76]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[5,-1,-1,-1],[-1,5,-1,-1]]})", "positions"},
    {R"({"humans":2,"ais":1,"positions":[[30,-1,-1,-1],[-1,-1,-1,-1],[30,30,-1,-1]]})", "positions"},
    // Values the restore placement cannot take.
    {R"({"humans":1,"ais":1,"positions":[[60,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[0,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[-3,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[71,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[-1,-1,-1,-1],[70,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[-66,66,66,66],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[-2,5,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":1,"ais":1,"positions":[[5.5,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    // A seat that left: seat 0 (whose turn is the first) cannot have, and two seats must still play.
    {R"({"humans":0,"ais":3,"positions":[[-2,-2,-2,-2],[-1,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"humans":0,"ais":2,"positions":[[-1,-1,-1,-1],[-2,-2,-2,-2]]})", "positions"},
    // Raw touches: a press, moves and a release, in order, on the screen.
    {R"({"humans":1,"ais":1,"touches":{"t":1,"press":[10,10]}})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1,"move":[10,10]}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1,"release":true}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1,"press":[10,10]},{"t":2,"press":[20,20]}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1,"press":[10,10]},{"t":0.5,"release":true}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1,"press":[541,10]}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":-1,"press":[10,10]}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1,"press":[10,10],"move":[20,20]}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1,"tap":[10,10]}]})", "touches"},
    {R"({"humans":1,"ais":1,"touches":[{"t":1e400,"press":[10,10]}]})", "touches"},
    // Online keys: only with "online", every seat a player's, ranges checked.
    {R"({"humans":2,"ais":0,"link":{"loss":0.1}})", "link"},
    {R"({"humans":2,"ais":0,"drop":[{"seat":1,"turn":3}]})", "drop"},
    {R"({"humans":2,"ais":0,"kill_arbiter":{"turn":3}})", "kill_arbiter"},
    {R"({"humans":2,"ais":0,"max_real_seconds":60})", "max_real_seconds"},
    {R"({"online":"yes","humans":2,"ais":0})", "online"},
    {R"({"online":true,"humans":2,"ais":1})", "ais"},
    {R"({"online":true,"humans":2,"ais":0,"positions":[[1,-1,-1,-1],[-1,-1,-1,-1]]})", "positions"},
    {R"({"online":true,"humans":2,"ais":0,"dice":[6]})", "dice"},
    {R"({"online":true,"humans":2,"ais":0,"stop":{"turns":3}})", "stop"},
    {R"({"online":true,"humans":2,"ais":0,"link":[0.1]})", "link"},
    {R"({"online":true,"humans":2,"ais":0,"link":{"loss":1.5}})", "link"},
    {R"({"online":true,"humans":2,"ais":0,"link":{"duplicate":-0.1}})", "link"},
    {R"({"online":true,"humans":2,"ais":0,"link":{"delay_ms":60001}})", "link"},
    {R"({"online":true,"humans":2,"ais":0,"link":{"jitter_ms":2.5}})", "link"},
    {R"({"online":true,"humans":2,"ais":0,"link":{"lag_ms":5}})", "link"},
    {R"({"online":true,"humans":2,"ais":0,"link":{"delay_ms":1e400}})", "link"},
    {R"({"online":true,"humans":2,"ais":0,"drop":{"seat":1,"turn":3}})", "drop"},
    {R"({"online":true,"humans":2,"ais":0,"drop":[{"seat":2,"turn":3}]})", "drop"},
    {R"({"online":true,"humans":2,"ais":0,"drop":[{"seat":1,"turn":0}]})", "drop"},
    {R"({"online":true,"humans":2,"ais":0,"drop":[{"seat":1,"turn":3,"for_s":-1}]})", "drop"},
    {R"({"online":true,"humans":2,"ais":0,"drop":[{"seat":1,"turn":3,"for":5}]})", "drop"},
    {R"({"online":true,"humans":2,"ais":0,"drop":[{"seat":1,"turn":3},{"seat":1,"turn":9}]})", "drop"},
    {R"({"online":true,"humans":2,"ais":0,"kill_arbiter":{"turn":0}})", "kill_arbiter"},
    {R"({"online":true,"humans":2,"ais":0,"kill_arbiter":{"turns":3}})", "kill_arbiter"},
    {R"({"online":true,"humans":2,"ais":0,"kill_arbiter":5})", "kill_arbiter"},
    {R"({"online":true,"humans":2,"ais":0,"max_real_seconds":0})", "max_real_seconds"},
    {R"({"online":true,"humans":2,"ais":0,"time_scale":100})", "time_scale"},
    {R"({"online":true,"humans":2,"ais":0,"away_limit_s":2})", "away_limit_s"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. With it a failing row shows its JSON rather than raw bytes.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.json; }

class MalformedInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(MalformedInput, NamesTheKeyAndExits2) {
  Outcome o = RunSim(GetParam().json);
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.empty()) << o.out;
  // Searching with the quotes included stops one key from passing for another: "human" is not
  // found inside "humans".
  EXPECT_NE(o.err.find(std::string("\"") + GetParam().key + "\""), std::string::npos) << o.err;
  // Exactly one newline means one complete line. A message without its line end counts 0 and
  // fails, as does a second line.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

// Instances are numbered by their place in the table, so a row inserted in the middle renumbers
// those after it, which matters to filters that select by number.
INSTANTIATE_TEST_SUITE_P(Keys, MalformedInput, ::testing::ValuesIn(kBad));

// The text has an unquoted key and no closing brace, so parsing fails before any key can be
// blamed. Only some message is required here.
TEST(LudoSimCli, NotJsonIsAnError) {
  Outcome o = RunSim("{humans: 1");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.empty());
  EXPECT_FALSE(o.err.empty());
}

TEST(LudoSimCli, ScriptedTurnsWriteJsonLines) {
  Outcome o = RunSim(R"({"humans":1,"ais":1,"seed":4,"human":"tap","dice":[6,3],"stop":{"turns":2}})");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.err.empty()) << o.err;
  // This is a plain text search, so it also fixes the field order and the absence of spaces in the
  // output.
  EXPECT_NE(o.out.find(R"("ev":"turn","seat":0,"dice":6)"), std::string::npos) << o.out;
  // The scripted six takes piece 0 from -1 to 2, not to the 5 that plain addition would give.
  EXPECT_NE(o.out.find(R"("ev":"move","seat":0,"piece":0,"dice":6,"from":-1,"to":2)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"("ev":"summary")"), std::string::npos);
}

// The time limit ends the run before the asked stop: exit 1 with the summary, for
// a number of turns as for the game's end.
TEST(LudoSimCli, TimeLimitBeforeTheAskedStopExits1) {
  // Each value is spliced in as raw JSON, so the second carries its own quotes while the first is
  // an object.
  for (const char* stop : {R"({"turns":500})", R"("game_end")"}) {
    Outcome o = RunSim(std::string(R"({"humans":0,"ais":2,"seed":2,"max_sim_seconds":30,"stop":)") + stop + "}");
    EXPECT_EQ(o.status, 1) << stop;
    EXPECT_NE(o.out.find(R"("ev":"summary")"), std::string::npos) << stop;
    // Without this check, a match that finished inside the 30 simulated seconds could pass for one
    // that was cut short.
    EXPECT_EQ(o.out.find(R"("ev":"game_end")"), std::string::npos) << stop;
  }
  // Reached within the limit: 0.
  EXPECT_EQ(RunSim(R"({"humans":0,"ais":2,"seed":2,"max_sim_seconds":300,"stop":{"turns":3}})").status, 0);
}

}  // namespace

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

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Outcome RunSim(const std::string& input) {
  const std::string base = ::testing::TempDir() + "ludo_sim_cli_" + std::to_string(::getpid());
  std::ofstream(base + ".json") << input;
  std::string cmd = std::string("'") + LUDO_SIM_PATH + "' '" + base + ".json' >'" + base + ".out' 2>'" + base + ".err'";
  int raw = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = Slurp(base + ".out");
  o.err = Slurp(base + ".err");
  return o;
}

struct BadInput {
  const char* json;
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
};

class MalformedInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(MalformedInput, NamesTheKeyAndExits2) {
  Outcome o = RunSim(GetParam().json);
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.empty()) << o.out;
  EXPECT_NE(o.err.find(std::string("\"") + GetParam().key + "\""), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Keys, MalformedInput, ::testing::ValuesIn(kBad));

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
  EXPECT_NE(o.out.find(R"("ev":"turn","seat":0,"dice":6)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"("ev":"move","seat":0,"piece":0,"dice":6,"from":-1,"to":2)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"("ev":"summary")"), std::string::npos);
}

}  // namespace

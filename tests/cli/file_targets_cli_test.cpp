// Where the companion's outputs go: a report or a converted file named by a
// pipe, a device or a link reaches it and leaves the node what it was; an
// automaton that reads no symbol is refused, not written as a damaged machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "model/machine_records.h"
#include "model/task_file.h"
#include "tests/cli/cli_machines.h"
#include "tests/cli/cli_process.h"

namespace {

namespace fs = std::filesystem;

class FileTargetsCli : public TCliFolder {
protected:
    FileTargetsCli() { InFolder = true; }
    void SetUp() override {
        TCliFolder::SetUp();
        WriteFile("t.task", "vostrel-task 1\ntitle: Contains a\nmachine: " +
                                EncodeBase64(SerializeMachine(*ContainsA.Build())) +
                                "\nlength: 2\nmax-states: 2\ntext:\nAccept the sentences that hold an a.\n");
        WriteFile("same.mch", SerializeMachine(*ContainsAToo.Build()));
    }
    static mode_t NodeType(const std::string& Name) {
        struct stat Status {};
        return ::lstat(Name.c_str(), &Status) == 0 ? (Status.st_mode & S_IFMT) : 0;
    }
    static std::string Slurp(const std::string& Name) {
        std::ifstream In(Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
};

TEST_F(FileTargetsCli, AReportToADeviceOrAPipeIsWrittenThroughIt) {
    // Always full: the report fails, and the device stays a device.
    if (fs::exists("/dev/full")) {
        const TCliRun R = Run({"grade", "--task", "t.task", "--junit", "/dev/full", "same.mch"});
        EXPECT_EQ(R.Status, 2);
        EXPECT_NE(R.Err.find("could not be written"), std::string::npos) << R.Err;
        EXPECT_EQ(NodeType("/dev/full"), S_IFCHR);
    }
    // Swallows everything: the grading succeeds.
    TCliRun R = Run({"grade", "--task", "t.task", "--csv", "/dev/null", "same.mch"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(NodeType("/dev/null"), S_IFCHR);

    // A pipe gets the whole report and stays a pipe; a link is followed.
    const std::string Pipe = (Dir / "report.pipe").string();
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
    std::future<std::string> Read = std::async(std::launch::async, [&Pipe] { return Slurp(Pipe); });
    fs::create_symlink("real.csv", Dir / "link.csv");
    R = Run({"grade", "--task", "t.task", "--junit", "report.pipe", "--csv", "link.csv", "same.mch"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    if (const int End = ::open(Pipe.c_str(), O_WRONLY | O_NONBLOCK); End >= 0) ::close(End);  // a reader left waiting
    const std::string Report = Read.get();
    EXPECT_EQ(Report.rfind("<?xml", 0), 0u) << Report;
    EXPECT_NE(Report.find("</testsuites>"), std::string::npos) << Report;
    EXPECT_EQ(NodeType(Pipe), S_IFIFO);
    EXPECT_EQ(NodeType((Dir / "link.csv").string()), S_IFLNK);
    EXPECT_EQ(Slurp((Dir / "real.csv").string()).rfind("file,verdict", 0), 0u);
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Dir)) Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names, (std::vector<std::string>{"link.csv", "real.csv", "report.pipe", "same.mch", "stderr", "stdin",
                                               "stdout", "t.task"}));
}

TEST_F(FileTargetsCli, ConvertWritesThroughADeviceAndKeepsALink) {
    WriteFile("m.mch", SerializeMachine(*ContainsA.Build()));
    fs::create_symlink("/dev/null", Dir / "null.dot");
    TCliRun R = Run({"convert", "m.mch", "null.dot"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(NodeType((Dir / "null.dot").string()), S_IFLNK);
    EXPECT_EQ(NodeType("/dev/null"), S_IFCHR);
}

// One state and no transition: no symbol for the machine's alphabet.
TEST_F(FileTargetsCli, ConvertRefusesAnAutomatonThatReadsNoSymbol) {
    for (const char* Moves : {"", "<transition><from>0</from><to>0</to><read/></transition>"}) {
        SCOPED_TRACE(Moves);
        WriteFile("none.jff", std::string("<structure><type>fa</type><automaton>"
                                          "<state id=\"0\"><x>0</x><y>0</y><initial/></state>") +
                                  Moves + "</automaton></structure>");
        const TCliRun R = Run({"convert", "none.jff", "none.mch"});
        EXPECT_EQ(R.Status, 2);
        EXPECT_NE(R.Err.find("reads no symbol"), std::string::npos) << R.Err;
        EXPECT_FALSE(fs::exists(Dir / "none.mch"));
    }
}

}  // namespace

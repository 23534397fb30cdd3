// Runs the built vostrel-cli as a separate process in a scratch folder, with
// arguments and a standard input, and collects its output and exit status.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/machine.h"

// For files the test itself writes: any message is a fault of the test.
struct TFailingReport : TFileReport {
    void ShowError(const std::string&, const std::string& Key) override { ADD_FAILURE() << Key; }
};

struct TCliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class TCliFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Template = (std::filesystem::temp_directory_path() / "vostrel-cli-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override {
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
    }

    static std::string ReadFile(const std::filesystem::path& Path) {
        std::ifstream In(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    std::string WriteFile(const std::string& Name, const std::string& Bytes) {
        std::ofstream(Dir / Name, std::ios::binary | std::ios::trunc) << Bytes;
        return (Dir / Name).string();
    }

    // Input goes in as a file, so reads come in whole blocks.
    TCliRun Run(const std::vector<std::string>& Args, const std::string& Input = "") {
        WriteFile("stdin", Input);
        std::string Exe = Program.empty() ? std::string(VOSTREL_RUNTIME_DIR) + "/vostrel-cli" : Program;
        std::vector<std::string> Copies(Args);
        std::vector<char*> Argv{Exe.data()};
        for (auto& A : Copies) Argv.push_back(A.data());
        Argv.push_back(nullptr);
        pid_t Child = ::fork();
        if (Child == 0) {
            if (InFolder && ::chdir(Dir.c_str()) != 0) ::_exit(127);
            if (DataLimit > 0) {
                const rlimit Limit{DataLimit, DataLimit};
                if (::setrlimit(RLIMIT_DATA, &Limit) != 0) ::_exit(127);
            }
            ::dup2(::open((Dir / "stdin").c_str(), O_RDONLY), 0);
            ::dup2(::open((Dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            ::dup2(::open((Dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::execv(Exe.c_str(), Argv.data());
            ::_exit(127);
        }
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        TCliRun R;
        R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        R.Out = ReadFile(Dir / "stdout");
        R.Err = ReadFile(Dir / "stderr");
        return R;
    }

    std::filesystem::path Dir;
    std::string Program;  // another copy of the tool to run; empty: the built one
    bool InFolder = false;  // run in Dir, so relative file names print as given
    rlim_t DataLimit = 0;   // when set, the bound on the tool's heap and other private memory
};

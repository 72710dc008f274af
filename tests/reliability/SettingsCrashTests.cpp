// The settings file survives a crash in the middle of a store. A writer process keeps storing new
// values through the settings store, all its keys in one store each round as the export stores its
// batch's values, and is killed (SIGKILL) many times, at random moments and, every other time, the
// moment a file in the settings folder is made or written (a random moment alone rarely lands inside
// a store when the writer runs slowly, under valgrind); after each kill the file must parse and
// hold, for every key, the value of one and the same round: the one stored before the store that
// was cut short, or the one that store stored. No key ever goes back to an older round.
//
// The platform's initialization-file function, which the store writes through, rewrites the file in
// place (and so does the linux stand-in's, as the platform does): what this proves is the store's
// own replacement of the file by a complete copy (settings/SettingsStore.h).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ReliabilityHost.h"
#include "common/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 8;
constexpr int kKills = 250;

std::string Key(int key) {
    char text[32];
    std::snprintf(text, sizeof text, "DORVNetVolID2029590000%04d", key);
    return text;
}

// The value of round `round` for `key`: the number, the key, and enough text that a write takes a
// while (the store reads at most 258 characters of a value).
std::string Value(long long round, int key) {
    char text[32];
    std::snprintf(text, sizeof text, "%09lld/%02d/", round, key);
    return text + std::string(200, static_cast<char>('a' + key));
}

// The round a value was stored in, or -1 when it is not a value of `key`.
long long RoundOf(const std::string& value, int key) {
    long long round = -1;
    int readKey = -1;
    int used = 0;
    if (std::sscanf(value.c_str(), "%9lld/%2d/%n", &round, &readKey, &used) != 2 || used != 13 ||
        readKey != key || value != Value(round, key))
        return -1;
    return round;
}

// Stores every key in one store, round after round from `round`, until it is killed. Tells the
// parent through `ready` once the first round is stored. Runs in the child process.
[[noreturn]] void Write(long long round, int ready) {
    std::vector<CString> keys;
    for (int key = 0; key < kKeys; ++key)
        keys.emplace_back(Key(key).c_str());
    for (bool told = false;; ++round) {
        std::vector<CString> values;
        for (int key = 0; key < kKeys; ++key)
            values.emplace_back(Value(round, key).c_str());
        if (WriteSettings(keys.data(), values.data(), kKeys) != ERROR_SUCCESS)
            ::_exit(3);
        if (!told) {
            char byte = 1;
            told = ::write(ready, &byte, 1) == 1;
        }
    }
}

class SettingsCrash : public ::testing::Test {
protected:
    void SetUp() override {
        settingsFolder_ = folder_.Path() / "data" / "TARQ" / "Tarq EBanking";
        fs::create_directories(settingsFolder_);
        standin::SetCommonAppDataFolder((folder_.Path() / "data").string().c_str());
        SetSettingsFolderForTesting(nullptr);
    }
    void TearDown() override {
        SetSettingsFolderForTesting(nullptr);
        standin::SetCommonAppDataFolder(nullptr);
    }

    // Waits until a file is made or written in the settings folder after `watch` was drained of the
    // events before it; false when none comes within a few seconds.
    static bool NextCreation(int watch) {
        alignas(inotify_event) char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
        pollfd wait = {watch, POLLIN, 0};
        return ::poll(&wait, 1, 5000) == 1;
    }

    // Files beside the settings file: what a store cut short left behind.
    size_t LeftBeside() const {
        size_t left = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(settingsFolder_))
            left += entry.path().filename() != "BANKSERV.INI" ? 1 : 0;
        return left;
    }

    TempFolder folder_;
    fs::path settingsFolder_;
};

TEST_F(SettingsCrash, EveryKeyHoldsTheValueOfTheSameStoreOldOrNew) {
    for (int key = 0; key < kKeys; ++key)
        ASSERT_TRUE(WriteSetting(CString(Key(key).c_str()), Value(0, key).c_str()));
    const std::string path = (settingsFolder_ / "BANKSERV.INI").string();

    std::mt19937 random(20210401);
    std::uniform_int_distribution<int> pause(0, 3000);
    long long last = 0;
    int cutShort = 0;
    size_t leftBefore = 0;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_NE(-1, watch);
    std::unique_ptr<const int, void (*)(const int*)> closeWatch(&watch, [](const int* fd) { ::close(*fd); });
    ASSERT_NE(-1, ::inotify_add_watch(watch, settingsFolder_.c_str(), IN_CREATE | IN_MODIFY));
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        pid_t writer = ::fork();
        ASSERT_NE(-1, writer);
        if (writer == 0) {
            ::close(ready[0]);
            Write(last + 1, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(1, ::read(ready[0], &byte, 1)) << "the writer stored nothing";
        ::close(ready[0]);
        if (kill % 2 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        else
            EXPECT_TRUE(NextCreation(watch)) << "the writer made or wrote no file";
        ASSERT_EQ(0, ::kill(writer, SIGKILL));
        int status = 0;
        ASSERT_EQ(writer, ::waitpid(writer, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;

        SCOPED_TRACE("kill " + std::to_string(kill));
        reliabilitytest::SettingsFile file = reliabilitytest::ReadSettingsFile(path);
        ASSERT_TRUE(file.exists);
        for (const std::string& problem : file.problems)
            ADD_FAILURE() << problem;
        EXPECT_EQ(static_cast<size_t>(kKeys), file.values.size());
        const long long now = RoundOf(file.values[Key(0)], 0);
        EXPECT_GE(now, last) << "the keys went back to an older store";
        for (int key = 0; key < kKeys; ++key) {
            EXPECT_EQ(now, RoundOf(file.values[Key(key)], key))
                << Key(key) << "=" << file.values[Key(key)] << " is not of the store of " << Key(0) << "="
                << file.values[Key(0)];
            // The store reads the same value back.
            EXPECT_EQ(file.values[Key(key)], reliabilitytest::Host::Setting(CString(Key(key).c_str())));
        }
        if (::testing::Test::HasFailure())
            return;
        last = now;
        size_t left = LeftBeside();
        cutShort += left > leftBefore ? 1 : 0;
        leftBefore = left;
    }
    // Stores were under way when the writer was killed (a store cut short leaves its copy beside
    // the file); otherwise the kills proved nothing.
    EXPECT_GT(cutShort, 0);
    std::printf("settings crash test: %d kills, %d of them in the middle of a store, %lld rounds of %d keys "
                "stored\n",
                kKills, cutShort, last, kKeys);
}

} // namespace

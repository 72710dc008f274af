// The settings file survives a crash in the middle of a write. A writer process keeps storing new
// values through the settings store and is killed (SIGKILL) many times, at random moments and, every
// other time, the moment a write creates its new file beside the settings file (a random moment
// alone rarely lands inside that short window when the writer runs slowly, under valgrind); after
// each kill the file must parse and hold, for every key, either the value it held before the write
// that was cut short or the one that write stored. The writer stores the keys in turn, each round
// with a higher number than any stored before it, so the numbers read back never rise from one key
// to the next, and no key ever goes back to an older number.
//
// The settings store writes through the platform's initialization-file function, so what this proves
// is the linux stand-in's writer (src/platform/include/winbase_profile.h), which replaces the file in
// one step; the platform's own function promises nothing of a write cut short.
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

// Stores the keys in turn, round after round from `round`, until it is killed. Tells the parent
// through `ready` once the first value is stored. Runs in the child process.
[[noreturn]] void Write(long long round, int ready) {
    for (bool told = false;; ++round) {
        for (int key = 0; key < kKeys; ++key) {
            if (!WriteSetting(CString(Key(key).c_str()), Value(round, key).c_str()))
                ::_exit(3);
            if (!told) {
                char byte = 1;
                told = ::write(ready, &byte, 1) == 1;
            }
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

    // Waits until a file is created in the settings folder after `watch` was drained of the
    // creations before it; false when none comes within a few seconds.
    static bool NextCreation(int watch) {
        alignas(inotify_event) char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
        pollfd wait = {watch, POLLIN, 0};
        return ::poll(&wait, 1, 5000) == 1;
    }

    // Files beside the settings file: what a write cut short left behind.
    size_t LeftBeside() const {
        size_t left = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(settingsFolder_))
            left += entry.path().filename() != "BANKSERV.INI" ? 1 : 0;
        return left;
    }

    TempFolder folder_;
    fs::path settingsFolder_;
};

TEST_F(SettingsCrash, EveryKeyKeepsItsOldValueOrTakesItsNewOne) {
    for (int key = 0; key < kKeys; ++key)
        ASSERT_TRUE(WriteSetting(CString(Key(key).c_str()), Value(0, key).c_str()));
    const std::string path = (settingsFolder_ / "BANKSERV.INI").string();

    std::mt19937 random(20210401);
    std::uniform_int_distribution<int> pause(0, 3000);
    std::vector<long long> last(kKeys, 0);
    int cutShort = 0;
    size_t leftBefore = 0;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_NE(-1, watch);
    std::unique_ptr<const int, void (*)(const int*)> closeWatch(&watch, [](const int* fd) { ::close(*fd); });
    ASSERT_NE(-1, ::inotify_add_watch(watch, settingsFolder_.c_str(), IN_CREATE));
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        pid_t writer = ::fork();
        ASSERT_NE(-1, writer);
        if (writer == 0) {
            ::close(ready[0]);
            Write(last[0] + 1, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(1, ::read(ready[0], &byte, 1)) << "the writer stored nothing";
        ::close(ready[0]);
        if (kill % 2 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        else
            EXPECT_TRUE(NextCreation(watch)) << "the writer created no new file";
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
        std::vector<long long> now(kKeys, -1);
        for (int key = 0; key < kKeys; ++key) {
            now[key] = RoundOf(file.values[Key(key)], key);
            EXPECT_NE(-1, now[key]) << Key(key) << "=" << file.values[Key(key)];
            // The store reads the same value back.
            EXPECT_EQ(file.values[Key(key)], reliabilitytest::Host::Setting(CString(Key(key).c_str())));
            EXPECT_GE(now[key], last[key]) << Key(key) << " went back to an older value";
            if (key > 0) {
                EXPECT_LE(now[key], now[key - 1])
                    << Key(key) << " holds a later round than " << Key(key - 1) << ", which is stored first";
            }
        }
        if (::testing::Test::HasFailure())
            return;
        last = now;
        size_t left = LeftBeside();
        cutShort += left > leftBefore ? 1 : 0;
        leftBefore = left;
    }
    // Writes were under way when the writer was killed (a write cut short leaves its new file
    // beside the old one); otherwise the kills proved nothing.
    EXPECT_GT(cutShort, 0);
    std::printf("settings crash test: %d kills, %d of them in the middle of a write, %lld rounds of %d keys "
                "stored\n",
                kKills, cutShort, last[0], kKeys);
}

} // namespace

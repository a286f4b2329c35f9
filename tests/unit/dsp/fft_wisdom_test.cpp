// FFTW wisdom in the user's cache directory: the directory the environment names, the file's
// name, atomic writing, the loader, and planning that falls back to measuring on a bad file.
#include "dsp/audio_fft.h"
#include "dsp/fft_wisdom.h"

#include <fftw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary one, removed with everything in it.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "velmor-wisdom-XXXXXX").string();
        path = mkdtemp(&pattern[0]);
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::permissions(path / "velmor", fs::perms::owner_all, ignored);  // an unwritable case
        fs::remove_all(path, ignored);
    }
};

// Sets an environment variable (nullptr unsets it) for one scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = std::string(old);
        set(value);
    }
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }

private:
    void set(const char* value)
    {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string exportedWisdom()
{
    const std::lock_guard<std::mutex> lock(audiofft::fftwPlannerMutex());
    char* text = fftwf_export_wisdom_to_string();
    std::string copy = text;
    std::free(text);
    return copy;
}

// Whether FFTW could make the layer's forward plan of size n from wisdom alone.
bool wisdomCovers(int n)
{
    float* real = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* complex = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, real, complex, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    const bool covered = plan != nullptr;
    if (plan)
        fftwf_destroy_plan(plan);
    fftwf_free(real);
    fftwf_free(complex);
    return covered;
}

TEST(FftWisdomDirectory, ComesFromAnAbsoluteXdgCacheHomeElseHomeAndNothingElse)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/var/cache/u", "/home/u", "/var/cache/u/velmor"},
        {"/var/cache/u/", "/home/u", "/var/cache/u/velmor"},  // trailing slashes dropped
        {nullptr, "/home/u", "/home/u/.cache/velmor"},
        {"", "/home/u", "/home/u/.cache/velmor"},  // empty counts as unset
        {"cache", "/home/u", "/home/u/.cache/velmor"},  // relative: ignored
        {"./cache", "/home/u", "/home/u/.cache/velmor"},
        {"~/cache", "/home/u", "/home/u/.cache/velmor"},  // no shell expansion either
        {"relative", "also/relative", ""},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {"/", nullptr, "/velmor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audiofft::wisdomDirectory(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(FftWisdomFileName, CarriesFftwVersionPrecisionAndArchitecture)
{
    const std::string name = audiofft::wisdomFileName();
    EXPECT_NE(name.find(fftwf_version), std::string::npos) << name;
    EXPECT_NE(name.find("float"), std::string::npos) << name;
#if defined(__x86_64__)
    EXPECT_NE(name.find("x86_64"), std::string::npos) << name;
#elif defined(__aarch64__)
    EXPECT_NE(name.find("aarch64"), std::string::npos) << name;
#endif
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name.front(), '.') << name;
}

TEST(FftWisdomFile, WritesAtomicallyWithPrivateModesAndReadsBack)
{
    TempDir temp;
    const std::string dir = (temp.path / "base" / "velmor").string();  // the base is created too
    ASSERT_TRUE(audiofft::writeWisdomFile(dir, "first"));
    ASSERT_TRUE(audiofft::writeWisdomFile(dir, "second, replacing it"));
    std::string text;
    ASSERT_TRUE(audiofft::readWisdomFile(dir, text));
    EXPECT_EQ(text, "second, replacing it");
    EXPECT_EQ(entries(dir), std::vector<std::string> {audiofft::wisdomFileName()});  // no temporary left

    struct stat info;
    ASSERT_EQ(stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((fs::path(dir) / audiofft::wisdomFileName()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FftWisdomFile, CreatesNoParentsBeyondTheBase)
{
    TempDir temp;
    const std::string dir = (temp.path / "missing" / "base" / "velmor").string();
    EXPECT_FALSE(audiofft::writeWisdomFile(dir, "wisdom"));
    EXPECT_FALSE(fs::exists(temp.path / "missing"));
}

// Each case leaves the cache directory in a state the loader must refuse without error;
// planning must then measure, leave no temporary file, and rewrite the file when it can.
TEST(FftWisdomPlanning, ABrokenOrUnwritableCacheFallsBackToMeasuring)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> spoil;
        bool rewritten;  // whether planning then leaves a whole wisdom file
        bool needsPermissions;  // root writes through mode bits
    };
    {
        TempDir first;  // the sizes planned, so FFTW's wisdom holds them
        ScopedEnv xdg("XDG_CACHE_HOME", first.path.c_str());
        audiofft::preparePlans({256, 1024, 8192});
    }
    const std::string name = audiofft::wisdomFileName();
    const std::string wisdom = exportedWisdom();
    const Case cases[] = {
        {"missing file", [](const fs::path&) {}, true, false},
        {"garbage", [&](const fs::path& dir) { writeText(dir / name, "(not fftw wisdom at all"); }, true, false},
        {"truncated", [&](const fs::path& dir) { writeText(dir / name, wisdom.substr(0, wisdom.size() / 2)); }, true,
         false},
        {"empty", [&](const fs::path& dir) { writeText(dir / name, ""); }, true, false},
        {"fifo in its place", [&](const fs::path& dir) { mkfifo((dir / name).c_str(), 0600); }, true, false},
        {"directory in its place", [&](const fs::path& dir) { fs::create_directory(dir / name); }, false, false},
        {"unwritable directory",
         [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && geteuid() == 0)
            continue;
        TempDir temp;
        const fs::path dir = temp.path / "velmor";
        fs::create_directory(dir);
        fs::permissions(dir, fs::perms::owner_all);
        c.spoil(dir);
        {
            const std::lock_guard<std::mutex> lock(audiofft::fftwPlannerMutex());
            EXPECT_FALSE(audiofft::importWisdom(dir.string()));
            EXPECT_TRUE(wisdomCovers(256));  // a refused file leaves FFTW's wisdom as it was
        }
        {
            ScopedEnv xdg("XDG_CACHE_HOME", temp.path.c_str());
            audiofft::preparePlans({256, 1024, 8192});
        }
        std::vector<std::string> expected = {name};
        if (c.rewritten) {
            std::string text;
            EXPECT_TRUE(audiofft::readWisdomFile(dir.string(), text));
            EXPECT_EQ(text.compare(0, 6, "(fftw-"), 0) << text.substr(0, 40);
        } else if (!fs::exists(dir / name)) {
            expected.clear();
        }
        EXPECT_EQ(entries(dir), expected);  // nothing partial beside it
        // The layer plans and transforms as ever.
        audiofft::AudioFFT fft;
        fft.init(256);
        std::vector<float> x(256, 0.0f), re(129), im(129);
        x[0] = 1.0f;
        fft.fft(x.data(), re.data(), im.data());
        EXPECT_FLOAT_EQ(re[64], 1.0f);
    }
}

TEST(FftWisdomPlanning, AnUnusableCacheBaseWritesNothingAndPlansAnyway)
{
    TempDir temp;
    const fs::path notADirectory = temp.path / "file";
    writeText(notADirectory, "x");
    for (const std::string& base : {std::string("/proc"), notADirectory.string()}) {
        SCOPED_TRACE(base);
        ScopedEnv xdg("XDG_CACHE_HOME", base.c_str());
        audiofft::preparePlans({256});
        EXPECT_FALSE(fs::exists(fs::path(base) / "velmor"));
    }
    EXPECT_EQ(readText(notADirectory), "x");
}

TEST(FftWisdomPlanning, ARelativeXdgCacheHomeIsIgnoredForHomesCache)
{
    TempDir temp;
    fs::create_directory(temp.path / "work");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(temp.path / "work");
    {
        ScopedEnv home("HOME", (temp.path / "home").c_str());
        fs::create_directory(temp.path / "home");
        ScopedEnv xdg("XDG_CACHE_HOME", "relative-cache");
        audiofft::preparePlans({256});
    }
    fs::current_path(oldCwd);
    EXPECT_TRUE(entries(temp.path / "work").empty());
    std::string text;
    EXPECT_TRUE(audiofft::readWisdomFile((temp.path / "home" / ".cache" / "velmor").string(), text));
}

TEST(FftWisdomPlanning, RefusesACacheDirectoryThatIsASymbolicLink)
{
    TempDir temp;
    fs::create_directory(temp.path / "elsewhere");
    fs::create_directory_symlink(temp.path / "elsewhere", temp.path / "velmor");
    {
        ScopedEnv xdg("XDG_CACHE_HOME", temp.path.c_str());
        audiofft::preparePlans({256});
    }
    EXPECT_TRUE(entries(temp.path / "elsewhere").empty());
}

// Another FFTW build's file sits beside ours under its own name: the loader does not even read
// it, though here it holds wisdom this FFTW would take, and planning leaves it as it was.
TEST(FftWisdomPlanning, AnotherBuildsFileIsNeverRead)
{
    TempDir temp;
    const fs::path dir = temp.path / "velmor";
    fs::create_directory(dir);
    const std::string foreign = "fftw-3.3.8-sse2-float-x86_64.wisdom";
    ASSERT_NE(foreign, audiofft::wisdomFileName());
    const std::string wisdom = exportedWisdom();
    writeText(dir / foreign, wisdom);
    {
        const std::lock_guard<std::mutex> lock(audiofft::fftwPlannerMutex());
        EXPECT_FALSE(audiofft::importWisdom(dir.string()));
    }
    {
        ScopedEnv xdg("XDG_CACHE_HOME", temp.path.c_str());
        audiofft::preparePlans({256});
    }
    EXPECT_EQ(readText(dir / foreign), wisdom);
    EXPECT_TRUE(fs::is_regular_file(dir / audiofft::wisdomFileName()));
}

// Planning writes the file; a later process imports it and then plans from wisdom alone.
TEST(FftWisdomPlanning, TheFirstPlanningSavesWisdomALaterLoaderImports)
{
    TempDir temp;
    const std::string dir = (temp.path / "velmor").string();
    {
        ScopedEnv xdg("XDG_CACHE_HOME", temp.path.c_str());
        audiofft::preparePlans({256, 1024, 8192});
    }
    std::string text;
    ASSERT_TRUE(audiofft::readWisdomFile(dir, text));
    EXPECT_EQ(text.compare(0, 6, "(fftw-"), 0) << text.substr(0, 40);

    // A new process has no wisdom; the global wisdom is whole again after the import.
    const std::lock_guard<std::mutex> lock(audiofft::fftwPlannerMutex());
    char* before = fftwf_export_wisdom_to_string();
    fftwf_forget_wisdom();
    EXPECT_FALSE(wisdomCovers(1024));
    EXPECT_TRUE(audiofft::importWisdom(dir));
    for (int n : {256, 1024, 8192})
        EXPECT_TRUE(wisdomCovers(n)) << n;
    EXPECT_NE(fftwf_import_wisdom_from_string(before), 0);  // whatever else the process knew
    std::free(before);
}

}  // namespace

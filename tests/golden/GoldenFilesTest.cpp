// Golden files: the SHA-256 of every file the runner writes for a few fixed
// worlds. The maps must come out byte for byte the same on every machine, so
// these hashes hold on any CPU; CI runs this test again with OpenCV's and the
// C library's faster code paths switched off.
//
// When a change alters a map on purpose, or a new step starts writing files,
// print the current hashes and paste them into the table below, in the same
// commit, saying why in its message:
//
//     cd build && VELLMARK_GOLDEN_PRINT=1 tests/vellmark_golden_tests
//
// A file in a subfolder (the state files, the exported mod) is not listed on
// its own: the subfolder has one entry, the SHA-256 of its manifest, one
// "<SHA-256>  <name>" line per entry sorted by name (for a flat folder what
// `cd states && LC_ALL=C sha256sum * | sha256sum` prints); a failure shows the
// manifest. Text files are hashed with LF line ends: they are written with the
// platform's line end.
#include "cli/Runner.h"
#include "core/Reference.h"
#include "support/ScratchDir.h"
#include "support/Sha256.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

struct GoldenWorld {
    std::string name;
    // The runner's arguments (without --out); inputs it needs are written
    // into the given folder first.
    std::function<std::vector<std::string>(const test::ScratchDir&)> arguments;
    std::map<std::string, std::string> hashes; // file or subfolder name -> SHA-256
};

// Test names show the world's name rather than its bytes.
void PrintTo(const GoldenWorld& world, std::ostream* os)
{
    *os << world.name;
}

// A part of a sample map, written into the folder as a lossless image.
std::string SampleCrop(const test::ScratchDir& dir, const std::string& sample, cv::Rect part)
{
    const cv::Mat whole = cv::imread(ReferencePath("Samples/" + sample), cv::IMREAD_COLOR);
    if (whole.empty())
        return ReferencePath("Samples/" + sample); // the run then reports it
    return dir.write("crop_" + sample, whole(part).clone());
}

// A grey height image whose values span 60..200 with every value present.
std::string HeightRamp(const test::ScratchDir& dir, cv::Size size)
{
    cv::Mat h(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const int v = 60 + (x * 5 + y * 3 + (x * y) % 7) % 141;
            h.at<cv::Vec3b>(y, x) = cv::Vec3b(v, v, v);
        }
    return dir.write("height.png", h);
}

// A colour picture of an awkward size, so that fitting it to the colour map
// resamples by area with fractional weights.
std::string ColourPicture(const test::ScratchDir& dir)
{
    cv::Mat p(301, 500, CV_8UC3);
    for (int y = 0; y < p.rows; ++y)
        for (int x = 0; x < p.cols; ++x)
            p.at<cv::Vec3b>(y, x) = cv::Vec3b((x * 7 + y) % 256, (y * 5 + x * x) % 256, (x ^ y) % 256);
    return dir.write("colour.png", p);
}

// The sample world's maps are the same with and without countries; only the
// exported mod differs.
std::map<std::string, std::string> SampleWorldHashes(const std::string& mod)
{
    return {
        {"colourmap.bmp", "6c43783e173921c8492044f5af279d5a0a92656aef7df431535f72c25238d476"},
        {"definition.csv", "58de80e6ab47c1ac67571eaf826188f0b84a20153259d8369164324fb285101b"},
        {"heightmap.bmp", "1111d776357ff2f94402b616b8b272dc02a43e6afd2d9bf81842cbe8fc49dce7"},
        {"land.bmp", "ff7d3001b63ed72715fb2f00d9a69d5ee26f22a8aa748aa6b5b9c010287e8017"},
        {"mod", mod},
        {"province_size.bmp", "7402cfefac8a4ba79d201a13a0038a5fa8f1efb66a9f30f14f4642c3026b74c3"},
        {"provinces.bmp", "0c99d37847f07919fe4d520b6e7b54ec28ddea2062a1415c28d11e21dc371178"},
        {"rivers.bmp", "f07275f79913ef9948a472a1b0341e9c77557f6fc1b46fd8976e7f6dbb9fecac"},
        {"states", "faf972f88849df9df0d6c405cc59d82fe09a1ebb3a7f7e7b6fb8240045a7a762"},
        {"terrain.bmp", "2d6f3c013696ba6ba387536283d1683a9774716ebe623c3ff8d1ee4b430b912a"},
        {"terrain_input.bmp", "bff8154639c6530bd8e6c6ed57ef02f9e66701459d4ca4a392f85f302547a8a2"},
        {"world_normal.bmp", "9c4984036636ab6f1fac585a7fed8296bea30a4fbe934b11d6485f02b8114e72"},
    };
}

std::vector<GoldenWorld> Worlds()
{
    return {
        // The sample world at full size with its terrain input.
        {"SampleWorld",
         [](const test::ScratchDir& dir) {
             return std::vector<std::string>{"--terrain-input", ReferencePath("Samples/terrain_input.png"),
                                             "--set", "CheckBoxCountries=0",
                                             "--set", "CheckBoxFitGame=0", "--export", "Golden", "--mod-dir", dir.file("out/mod")};
         },
         SampleWorldHashes("f6d383fe52d88041da5a725272d0400024ab8be2cc36348338f2c2bf0e4e88d5")},
        // The sample world exported with its countries: filled states, the
        // country files, flags and localisation.
        {"SampleWorldCountries",
         [](const test::ScratchDir& dir) {
             return std::vector<std::string>{"--terrain-input", ReferencePath("Samples/terrain_input.png"),
                                             "--set", "CheckBoxFitGame=0", "--export", "Golden", "--mod-dir", dir.file("out/mod")};
         },
         SampleWorldHashes("64af9c51bbae69506af9199c00f789d84426dbeb246e75837ac30de126f178ac")},
        // The sample world fitted to the game (the default): enclosed seas as
        // lakes, larger provinces, coastal flags from the bitmap, fewer straits
        // and sea regions.
        {"SampleWorldFitGame",
         [](const test::ScratchDir& dir) {
             return std::vector<std::string>{"--set", "CheckBoxCountries=0", "--export", "Golden", "--mod-dir",
                                             dir.file("out/mod")};
         },
         {
            {"colourmap.bmp", "f5da68961ebcd71f8042176c2b5a1feafa962450e66eecbf09ed062b5eaa48eb"},
            {"definition.csv", "1dc4cc1bf95abe9e2cb2470cf3942e099654644d8782dedf0650a4faefc878dc"},
            {"heightmap.bmp", "eadf82d2983cde1913ea62865d7aac3b801a1972b7dba0e5ea3eaf1e105cb608"},
            {"land.bmp", "934cf5f8579f39157fae3a5cef12a55fe6d10f1c0c71fa401548c7f3d0c84c02"},
            {"mod", "59f77e7d2b4a9cc5ef92eb43073390ec8626cae8054e8743ecab2f33cd4dd62b"},
            {"province_size.bmp", "7402cfefac8a4ba79d201a13a0038a5fa8f1efb66a9f30f14f4642c3026b74c3"},
            {"provinces.bmp", "a038f2565759a0636e33db7a1bea1c463689e5072dfb06070bd5d8732a7bb94a"},
            {"rivers.bmp", "62ee3e232dc004dfaf6993405570ad23a9b09770fdce4bd404067a1d6fec4010"},
            {"states", "7964a87d5a332429ab27d1659d90a2cf6383f6b0eb97584ad69e70f23f2c6325"},
            {"terrain.bmp", "ecd233aa8017c030d6b8a73be155014882e6ed220a80bc3fe2a4cf10a4cb0bb3"},
            {"terrain_input.bmp", "bff8154639c6530bd8e6c6ed57ef02f9e66701459d4ca4a392f85f302547a8a2"},
            {"world_normal.bmp", "23ee2e353ec46d98d7ed6d3804857e7b7860eb729046dc6342ea5fb849e40b8f"},
         }},
        // Mountains reaching the coast, everything turned up: the mountain
        // layer is compressed; strong smoothing, a low gradient limit.
        {"SmallMountains",
         [](const test::ScratchDir& dir) {
             const cv::Rect part(640, 640, 512, 256);
             return std::vector<std::string>{
                 "--land", SampleCrop(dir, "land.png", part),
                 "--terrain-input", SampleCrop(dir, "terrain_input.png", part),
                 "--set", "SliderMountainHeight=100", "--set", "SliderHillsHeight=100",
                 "--set", "SliderPlainsRough=100", "--set", "SliderMountainNoise=80",
                 "--set", "SliderNormalSmoothing=3", "--set", "SliderGradientLimit=40",
                 "--set", "SliderStateSize=3", "--set", "LandMinSize=6", "--set", "LandMaxSize=20",
                 "--set", "SliderDesertMoisture=60", "--set", "CheckBoxCountries=0", "--set", "CheckBoxFitGame=0",
                 "--export", "Golden Mountains", "--mod-dir", dir.file("out/mod")};
         },
         {
            {"colourmap.bmp", "5af9b3838e5f2c08f68abfc7c1082917e4019638eb89495655145a0d7bf0f59c"},
            {"definition.csv", "1d5537b3755308ba8de3859be1d3edd22498a6cc992503bda9517626e3ba974e"},
            {"heightmap.bmp", "22e9ee5089615c0c1d3747ae86e73ae1fa7a67ebbbc8ca78964d78c8fc0da0b6"},
            {"land.bmp", "0dd6745a92420e5467f5736e184d1c64bcd14f83fcdaf514f6d0df952e87911e"},
            {"mod", "02ec1ddde9fb848254570bfaed3023955f3242903f22ef9287c92834aa4abeb9"},
            {"province_size.bmp", "2cff930b5313f0a62e860338042229d5e77a2f908372ae85608635a6905b3139"},
            {"provinces.bmp", "58cdf48434c9702dcf2b500d819de3e0838ac422f3abe6588c19f4ed3208b67c"},
            {"rivers.bmp", "3903aac1d641c49b22c48b838943f84004482795390b970cdaf90171b51fd0f0"},
            {"states", "5bf199c9ec7f3d99ecc9e1cf56512735e27ba2c3cc61a511e5d746d676e28417"},
            {"terrain.bmp", "6bc4b574f0e2882215af29058e3ffabd927ceaad9db629f6151d7b4828011461"},
            {"terrain_input.bmp", "2e30032a212280945c33fe8e0d6a92b5ea0310a588689ae8f39b29bf9230b1c8"},
            {"world_normal.bmp", "f751c1175753bab0d01b58ab05ac8059b303881c1fa8be305f0c94f243faf55e"},
         }},
        // Uniform province sizes and a dropped height image (60..200) scaled
        // from sea level 62 to 204, a range where a separate multiply and add
        // would round four values differently; no coast alignment, no normal
        // smoothing; the colour map from a picture.
        {"SmallLoadedHeight",
         [](const test::ScratchDir& dir) {
             const cv::Rect part(2304, 768, 384, 256);
             return std::vector<std::string>{
                 "--land", SampleCrop(dir, "land.png", part),
                 "--terrain-input", SampleCrop(dir, "terrain_input.png", part),
                 "--province-size", "uniform",
                 "--height", HeightRamp(dir, part.size()),
                 "--colour-image", ColourPicture(dir),
                 "--set", "InputSeaLevel=62", "--set", "OutputMaxHeight=204",
                 "--set", "LandMapCoastAlign=0", "--set", "SliderNormalSmoothing=0",
                 "--set", "SliderDesertSmooth=0", "--set", "SliderPlainsNoise=100",
                 "--set", "SliderStateVar=2", "--set", "SliderForestMoisture=0",
                 "--set", "SeaMinSize=30", "--set", "SeaMaxSize=60", "--set", "CheckBoxFitGame=0"};
         },
         {
            {"colourmap.bmp", "764ff01ced2629a59823c25d71a70aca8e7dd76effa54741e7f4a2d28ff1ffc2"},
            {"definition.csv", "9e5989a559f081f87b1e3ace4cc963a11c2296870df7916a4fde86d206ec929b"},
            {"heightmap.bmp", "a39cb31632c6e6874c7130fb1833f413802b625156435cf1281bcbb97cab1a23"},
            {"land.bmp", "f8950ced89f8e86148ac81c650f79bcc94878e9efe8aafbeef2f5b10265e7ee5"},
            {"province_size.bmp", "45aa7f4378f0ed66cb106dfd7fa3a08a362ba964bc669fe80590e2550b548a20"},
            {"provinces.bmp", "c4a278ac85e532036bab33e792e6c556773a3c96c43e4ce58c0ce2dafb6c4f8a"},
            {"rivers.bmp", "845b2fe9df067fcba6f89305f5eddf2a0e63cea6d7f2f8fe1b9176596d983c3d"},
            {"states", "a1cbdbbc69261394f25a4a67f134c9b7588ec6b5770d3f7fdf45857469016097"},
            {"terrain.bmp", "4bfd42078e06907e6bd85578f40965e11db69211cd5a60ad2b5fd6f5e3d1e308"},
            {"terrain_input.bmp", "e7dd6f4266adac17d2821b71b314838e3982077054e05464948dc741599ec55a"},
            {"world_normal.bmp", "518fb5695dc0a028195e3ff50f7c9043c4348e84ad598ab839c3448186d6c943"},
         }},
    };
}

std::string WithLfLineEnds(const std::string& text)
{
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf.push_back(text[i]);
    return lf;
}

// Every file and subfolder directly in dir, with its hash (a subfolder's is
// the hash of its manifest, kept in manifests under the subfolder's path).
std::map<std::string, std::string> HashFolder(const fs::path& dir, std::map<std::string, std::string>& manifests)
{
    std::map<std::string, std::string> result;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory()) {
            std::string manifest;
            for (const auto& [file, hash] : HashFolder(e.path(), manifests))
                manifest += hash + "  " + file + "\n";
            manifests[e.path().generic_string()] = manifest;
            result[name] = test::Sha256Hex(manifest);
        } else {
            std::string bytes = test::ReadFile(e.path().string());
            const std::string ext = e.path().extension().string();
            if (ext == ".csv" || ext == ".txt" || ext == ".mod")
                bytes = WithLfLineEnds(bytes);
            result[name] = test::Sha256Hex(bytes);
        }
    }
    return result;
}

class GoldenFiles : public ::testing::TestWithParam<GoldenWorld> {};

TEST_P(GoldenFiles, EveryWrittenFileHasItsHash)
{
    const GoldenWorld& world = GetParam();
    test::ScratchDir dir;
    std::vector<std::string> args = world.arguments(dir);
    const std::string out = dir.file("out");
    args.push_back("--out");
    args.push_back(out);
    if (std::find(args.begin(), args.end(), "--export") != args.end())
        fs::create_directories(dir.file("out/mod")); // the game's mod folder of the export
    std::ostringstream output, errors;
    EXPECT_EQ(cli::RunCommandLine(args, output, errors), 0) << errors.str();

    ASSERT_TRUE(fs::is_directory(out)) << errors.str();
    std::map<std::string, std::string> manifests;
    const std::map<std::string, std::string> hashes = HashFolder(out, manifests);

    const char* print = std::getenv("VELLMARK_GOLDEN_PRINT");
    if (print && *print) {
        std::cout << "        // " << world.name << "\n";
        for (const auto& [name, hash] : hashes)
            std::cout << "            {\"" << name << "\", \"" << hash << "\"},\n";
        return;
    }

    for (const auto& [name, hash] : world.hashes) {
        const auto found = hashes.find(name);
        if (found == hashes.end())
            ADD_FAILURE() << name << " was not written";
        else if (found->second != hash) {
            const auto manifest = manifests.find((fs::path(out) / name).generic_string());
            ADD_FAILURE() << name << " differs"
                          << (manifest == manifests.end() ? std::string() : ", its manifest:\n" + manifest->second);
        }
    }
    for (const auto& [name, hash] : hashes)
        if (world.hashes.count(name) == 0)
            ADD_FAILURE() << name << " was written but has no golden hash (" << hash
                          << "); print the table with VELLMARK_GOLDEN_PRINT=1";
}

INSTANTIATE_TEST_SUITE_P(Worlds, GoldenFiles, ::testing::ValuesIn(Worlds()),
                         [](const ::testing::TestParamInfo<GoldenWorld>& info) { return info.param.name; });

} // namespace
} // namespace vm

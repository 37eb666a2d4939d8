// characterbaker FILE: writes the animation bundle of our humanoid (every frame of its clips
// as bone matrices) to FILE, creating the folders on the way.

#include <filesystem>
#include <iostream>
#include <string>

#include "engine/gfx/HumanoidModel.h"
#include "engine/render/AnimationBundle.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: characterbaker OUTPUT_FILE\n";
        return 2;
    }
    const std::string path = argv[1];
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) {
        std::cerr << "characterbaker: " << parent.string() << ": cannot create the folder (" << ec.message() << ")\n";
        return 1;
    }
    engine::render::AnimationBundle bundle;
    std::string error;
    if (!engine::gfx::HumanoidModel::bake(bundle, error) || !engine::render::AnimationBundle::write(path, bundle, error)) {
        std::cerr << "characterbaker: " << error << "\n";
        return 1;
    }
    std::cout << "characterbaker: " << bundle.clips.size() << " clips, " << bundle.totalFrames() << " frames, "
              << bundle.boneCount << " bones -> " << path << "\n";
    return 0;
}

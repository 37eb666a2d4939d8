/*
 * Creates a folder under /tmp, resolves file names against it and deletes the whole tree when the
 * object goes out of scope.
 */
#pragma once
// A temporary folder for one test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace throng_test {

class TestFolder {
public:
    TestFolder() {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/throng-services-XXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "/tmp/throng-services-fallback";
    }
    ~TestFolder() {
        // With an error code, remove_all reports a failed deletion here instead of throwing out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const {
        // Lets a name contain subfolders, such as a/b.json.
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        // The temporary stream closes at the end of the statement, so a following read sees the
        // full content.
        std::ofstream(file(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    int count() const {
        int n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path_)) ++n;
        return n;
    }

private:
    std::string path_;
};

}  // namespace throng_test

#pragma once
// A throwaway self-signed certificate for 127.0.0.1 (IP SAN only), written to a temp folder.

#include <string>

namespace throng_test {

struct TestCertificate {
    std::string certPath;
    std::string keyPath;
    bool ok = false;
};

TestCertificate makeLoopbackCertificate(const std::string& folder);

}  // namespace throng_test

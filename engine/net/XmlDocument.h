#pragma once
// Parses untrusted XML (the cross-promotion feed) within limits: a size cap, a nesting cap,
// and no document type declarations, so entity tricks and hostile nesting are refused.

#include "engine/net/XmlElement.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine::net {

struct XmlLimits {
    size_t maxBytes = 1u << 20;  // [Limits: >= 1]
    int maxDepth = 32;           // element nesting, root = 1
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;

    // Replaces the content. On failure the document is empty and error() says why.
    bool parse(std::string_view text, const XmlLimits& limits = {});
    bool loaded() const;
    const std::string& error() const { return error_; }
    XmlElement root() const;
    // Root element when it has this name; an invalid element otherwise.
    XmlElement element(std::string_view name) const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace engine::net

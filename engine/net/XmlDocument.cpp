/*
 * Parses XML text with pugixml under size and depth limits and hands out elements as views into
 * the parsed tree. parse() installs the new tree only after every check has passed, so a failed
 * call leaves the document empty with a reason in error_. Elements hold a weak reference and do
 * not keep the tree alive.
 */
#include "engine/net/XmlDocument.h"

#include <pugixml.hpp>

#include <utility>
#include <vector>

namespace engine::net {

struct XmlDocument::Impl {
    pugi::xml_document doc;
};

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

bool XmlDocument::parse(std::string_view text, const XmlLimits& limits) {
    impl_.reset();  // views of the old content read as empty from here on
    error_.clear();
    if (text.size() > limits.maxBytes) {
        error_ = "The XML document is " + std::to_string(text.size()) + " bytes, beyond the limit of " +
                 std::to_string(limits.maxBytes) + ".";
        return false;
    }
    auto impl = std::make_shared<Impl>();
    // By default pugixml skips a document type declaration silently; this option keeps it as a
    // node so the loop below can refuse it.
    unsigned options = pugi::parse_default | pugi::parse_doctype;
    // load_buffer works on its own copy, so the caller's text may go away after parse() returns.
    pugi::xml_parse_result r = impl->doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!r) {
        error_ = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return false;
    }
    pugi::xml_node rootElement;
    for (pugi::xml_node n : impl->doc.children()) {
        if (n.type() == pugi::node_doctype) {
            error_ = "XML with a document type declaration is refused.";
            return false;
        }
        if (n.type() == pugi::node_element) rootElement = n;
    }
    if (!rootElement) {
        error_ = "The XML document has no root element.";
        return false;
    }
    // Iterative walk: depth is counted without recursion so hostile nesting cannot overflow the stack.
    std::vector<std::pair<pugi::xml_node, int>> stack{{rootElement, 1}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        // The root counts as 1: with maxDepth at 2, a/b passes and a/b/c is refused at depth 3.
        if (depth > limits.maxDepth) {
            error_ = "The XML document nests deeper than " + std::to_string(limits.maxDepth) + " elements.";
            return false;
        }
        for (pugi::xml_node c : node.children()) {
            if (c.type() == pugi::node_element) stack.emplace_back(c, depth + 1);
        }
    }
    impl_ = std::move(impl);
    return true;
}

bool XmlDocument::loaded() const { return impl_ != nullptr; }

XmlElement XmlDocument::root() const {
    if (!impl_) return {};
    pugi::xml_node r = impl_->doc.document_element();
    if (!r) return {};
    return XmlElement(std::weak_ptr<const void>(std::shared_ptr<const void>(impl_)), r.internal_object());
}

// Compares the name with the root element only; it does not search the children.
XmlElement XmlDocument::element(std::string_view name) const {
    XmlElement r = root();
    return r.name() == name ? r : XmlElement{};
}

}  // namespace engine::net

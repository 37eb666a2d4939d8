#pragma once
// A read-only view of one element of an XmlDocument. It reads as empty (invalid, no name,
// no attributes, no children) once its document is gone, so a stale view never dangles.
// Names, attributes and texts come back as valid UTF-8 (invalid bytes replaced).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace engine::net {

class XmlElement {
public:
    XmlElement() = default;

    bool valid() const;
    explicit operator bool() const { return valid(); }
    std::string name() const;
    // First child element with this name; an invalid element when there is none.
    XmlElement child(std::string_view name) const;
    std::vector<XmlElement> children() const;
    std::optional<std::string> attribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const { return attribute(name).has_value(); }
    std::string text() const;

private:
    friend class XmlDocument;
    XmlElement(std::weak_ptr<const void> owner, pugi::xml_node_struct* node) : owner_(std::move(owner)), node_(node) {}

    std::weak_ptr<const void> owner_;
    pugi::xml_node_struct* node_ = nullptr;
};

}  // namespace engine::net

/*
 * Reads one element of a parsed pugixml tree through a raw node pointer and a weak reference to
 * the document that owns it. The read methods lock that reference first and hold it until they
 * return, so the tree cannot be freed halfway; when the lock fails they give an empty result.
 */
#include "engine/net/XmlElement.h"

#include <pugixml.hpp>

#include "engine/core/Utf8.h"

namespace engine::net {

bool XmlElement::valid() const { return node_ && !owner_.expired(); }

std::string XmlElement::name() const {
    auto keep = owner_.lock();
    if (!keep || !node_) return {};
    return core::toValidUtf8(pugi::xml_node(node_).name());
}

XmlElement XmlElement::child(std::string_view name) const {
    auto keep = owner_.lock();
    if (!keep || !node_) return {};
    // The view may lack a terminating zero, which pugixml needs, hence the copy.
    std::string n(name);
    pugi::xml_node c = pugi::xml_node(node_).child(n.c_str());
    if (!c || c.type() != pugi::node_element) return {};
    return XmlElement(owner_, c.internal_object());
}

std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> out;
    auto keep = owner_.lock();
    if (!keep || !node_) return out;
    for (pugi::xml_node c : pugi::xml_node(node_).children()) {
        if (c.type() == pugi::node_element) out.push_back(XmlElement(owner_, c.internal_object()));
    }
    return out;
}

std::optional<std::string> XmlElement::attribute(std::string_view name) const {
    auto keep = owner_.lock();
    if (!keep || !node_) return std::nullopt;
    std::string n(name);
    pugi::xml_attribute a = pugi::xml_node(node_).attribute(n.c_str());
    if (!a) return std::nullopt;
    return core::toValidUtf8(a.value());
}

std::string XmlElement::text() const {
    auto keep = owner_.lock();
    if (!keep || !node_) return {};
    // pugixml gives only the first text child here: <a>x<b/>y</a> reads as "x".
    return core::toValidUtf8(pugi::xml_node(node_).text().get());
}

}  // namespace engine::net

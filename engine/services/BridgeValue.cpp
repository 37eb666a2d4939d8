/*
 * Tests the possible types in turn; an object is the one left, so the last branch reads its
 * pointer without a test.
 */
#include "engine/services/BridgeValue.h"

namespace engine::services {

std::string BridgeValue::describe() const {
    if (isNull()) return "null";
    if (auto b = boolean()) return *b ? "true" : "false";
    if (auto i = integer()) return std::to_string(*i);
    if (auto s = string()) return "\"" + *s + "\"";
    const BridgeObject* o = object();
    return o->className + "#" + std::to_string(o->handle);
}

}  // namespace engine::services

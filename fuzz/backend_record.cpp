// Backend answers: parse within limits, then read every key with every typed getter and
// through the record classes, and write the result back out.

#include "FuzzSupport.h"

#include "engine/services/BackendObject.h"
#include "engine/services/JsonReader.h"

using namespace engine::services;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JsonParseResult p = JsonReader::parse(asText(data, size));
    if (!p.ok) return 0;
    RecordReader r(p.value);
    for (const std::string& k : r.keys()) {
        (void)r.getBool(k);
        (void)r.getInt(k);
        (void)r.getNumber(k);
        (void)r.getString(k);
        (void)r.getPointer(k);
        if (auto inc = r.getIncluded(k)) (void)inc->keys();
        if (auto obj = r.getObject(k)) (void)obj->typeOf("objectId");
        (void)r.typeOf(k);
    }
    BackendUser user;
    user.readFields(r);
    RecordWriter w;
    user.write(w, true);
    (void)JsonReader::dump(w.fields());
    (void)JsonReader::dump(p.value, 2);
    return 0;
}

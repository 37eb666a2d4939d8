/*
 * Collects the parts of a find through chained calls on one object, which
 * CloudBackend::findRecords then receives as a const reference. The equalTo overloads all end in
 * where(), which keeps the conditions in one JSON object keyed by field name. Nothing is checked
 * here: keys, limits and skips are kept as given.
 */
#pragma once
// A find on one table: equality conditions, pointer fields to include inline, paging.

#include "engine/core/Json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::services {

class BackendQuery {
public:
    BackendQuery& include(std::string_view pointerField) {
        includes_.emplace_back(pointerField);
        return *this;
    }
    BackendQuery& equalTo(std::string_view key, bool v) { return where(key, core::Json(v)); }
    BackendQuery& equalTo(std::string_view key, int64_t v) { return where(key, core::Json(v)); }
    BackendQuery& equalTo(std::string_view key, int v) { return where(key, core::Json(v)); }
    BackendQuery& equalTo(std::string_view key, std::string_view v) { return where(key, core::Json(std::string(v))); }
    // Without this overload a string literal would pick the bool one, because pointer to bool is a
    // built-in conversion and beats the one to string_view.
    BackendQuery& equalTo(std::string_view key, const char* v) { return equalTo(key, std::string_view(v)); }
    BackendQuery& limit(int n) {
        limit_ = n;
        return *this;
    }
    BackendQuery& skip(int n) {
        skip_ = n;
        return *this;
    }

    const std::vector<std::string>& includes() const { return includes_; }
    const core::Json& conditions() const { return where_; }
    int limitCount() const { return limit_; }  // < 0: the backend's default
    int skipCount() const { return skip_; }

private:
    BackendQuery& where(std::string_view key, core::Json v) {
        // Assigned by key, so equalTo("a", 1).equalTo("a", 2) keeps only the 2.
        where_[std::string(key)] = std::move(v);
        return *this;
    }
    std::vector<std::string> includes_;
    core::Json where_ = core::Json::object();
    int limit_ = -1;
    int skip_ = 0;
};

}  // namespace engine::services

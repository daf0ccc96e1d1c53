/*
 * Turns records into JSON objects and back without naming a single column: visitFields walks a
 * record's fields and calls a functor, whose overloads pick the conversion from the field's C++
 * type. Writing appends each field as a member; reading looks each one up by name and leaves the
 * field alone when its key is missing. The to_json and from_json overloads at the end only forward
 * to the templates write and read.
 */
#include "core/store/records.h"

#include "core/base/error.h"
#include "core/base/numbers.h"
#include "core/base/sql_value.h"

namespace velnor {
namespace {

// Appends straight to the object's member list: the names are our own and unique, so the
// lookup that `j[name]` does would only cost time (a full library load builds thousands).
struct JsonWriter {
  Json::object_t& out;
  void operator()(const char* name, const std::string& v) { out.emplace_back(name, v); }
  void operator()(const char* name, const OptText& v) {
    // Both arms are Json so that the conditional has one type; an absent value still gets its key,
    // holding null.
    out.emplace_back(name, v ? Json(*v) : Json(nullptr));
  }
  void operator()(const char* name, int64_t v) { out.emplace_back(name, v); }
  void operator()(const char* name, const OptInt& v) {
    out.emplace_back(name, v ? Json(*v) : Json(nullptr));
  }
  void operator()(const char* name, bool v) { out.emplace_back(name, v); }
  void operator()(const char* name, const std::vector<std::string>& v) {
    out.emplace_back(name, Json(v));
  }
};

// Never returns, which lets readInt end without a value and lets the readers use a value straight
// after its check.
[[noreturn]] void wrongType(const char* name, const char* expected) {
  throw Error::invalidArgument(std::string("Field ") + name + " must be " + expected);
}

// Whole numbers may arrive as JSON floats from the page (e.g. 3.0); accept those exactly.
int64_t readInt(const char* name, const Json& v) {
  if (std::optional<int64_t> whole = wholeNumber(v)) return *whole;
  wrongType(name, "a whole number");
}

// A missing key keeps the field's present value, while an explicit null empties an optional or the
// tag list. A plain text field has no empty state to take, so null throws there.
struct JsonReader {
  const Json& j;
  const Json* find(const char* name) {
    auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
  }
  void operator()(const char* name, std::string& out) {
    if (auto* v = find(name)) {
      if (!v->is_string()) wrongType(name, "text");
      out = v->get<std::string>();
    }
  }
  void operator()(const char* name, OptText& out) {
    if (auto* v = find(name)) {
      if (v->is_null()) {
        out.reset();
      } else if (v->is_string()) {
        out = v->get<std::string>();
      } else {
        wrongType(name, "text or null");
      }
    }
  }
  void operator()(const char* name, int64_t& out) {
    if (auto* v = find(name)) out = readInt(name, *v);
  }
  void operator()(const char* name, OptInt& out) {
    if (auto* v = find(name)) {
      if (v->is_null()) {
        out.reset();
      } else {
        out = readInt(name, *v);
      }
    }
  }
  void operator()(const char* name, bool& out) {
    if (auto* v = find(name)) {
      // The one truth rule (core/base/sql_value.h).
      std::optional<bool> truth = truthOf(*v);
      if (!truth) wrongType(name, "true or false");
      out = *truth;
    }
  }
  void operator()(const char* name, std::vector<std::string>& out) {
    if (auto* v = find(name)) {
      if (v->is_null()) {
        out.clear();
        return;
      }
      if (!v->is_array()) wrongType(name, "a list of text");
      // Collected aside so that a bad entry leaves the field untouched: ["a", 3] throws before
      // `out` is assigned.
      std::vector<std::string> tags;
      for (const auto& t : *v) {
        if (!t.is_string()) wrongType(name, "a list of text");
        tags.push_back(t.get<std::string>());
      }
      out = std::move(tags);
    }
  }
};

template <class R>
void write(Json& j, const R& r) {
  // Drops whatever j held and makes it an object, which get_ref below needs: it throws on a value
  // of another type.
  j = Json::object();
  auto& members = j.get_ref<Json::object_t&>();
  members.reserve(17);
  visitFields(r, JsonWriter{members});
}

template <class R>
void read(const Json& j, R& r) {
  // Without this check an array or a number would pass for a record with no keys, since find
  // reports nothing found on a non-object.
  if (!j.is_object()) throw Error::invalidArgument("A record must be a JSON object");
  // Keys that are no column of R are ignored. Fields are assigned as the walk reaches them, so a
  // wrong type halfway throws with the earlier fields already changed.
  visitFields(r, JsonReader{j});
}

}  // namespace

// The JSON library finds these overloads by argument-dependent lookup, so they must stay in the
// records' own namespace.
void to_json(Json& j, const Story& r) {
  write(j, r);
}
void to_json(Json& j, const Part& r) {
  write(j, r);
}
void to_json(Json& j, const Chapter& r) {
  write(j, r);
}
void to_json(Json& j, const Scene& r) {
  write(j, r);
}
void to_json(Json& j, const SceneVersion& r) {
  write(j, r);
}
void to_json(Json& j, const Character& r) {
  write(j, r);
}
void to_json(Json& j, const Location& r) {
  write(j, r);
}
void to_json(Json& j, const WorldNote& r) {
  write(j, r);
}
void to_json(Json& j, const Relationship& r) {
  write(j, r);
}
void to_json(Json& j, const WritingSession& r) {
  write(j, r);
}

// Overlays j on r rather than resetting it: {"title": "A"} changes the title alone.
void from_json(const Json& j, Story& r) {
  read(j, r);
}
void from_json(const Json& j, Part& r) {
  read(j, r);
}
void from_json(const Json& j, Chapter& r) {
  read(j, r);
}
void from_json(const Json& j, Scene& r) {
  read(j, r);
}
void from_json(const Json& j, SceneVersion& r) {
  read(j, r);
}
void from_json(const Json& j, Character& r) {
  read(j, r);
}
void from_json(const Json& j, Location& r) {
  read(j, r);
}
void from_json(const Json& j, WorldNote& r) {
  read(j, r);
}
void from_json(const Json& j, Relationship& r) {
  read(j, r);
}
void from_json(const Json& j, WritingSession& r) {
  read(j, r);
}

}  // namespace velnor

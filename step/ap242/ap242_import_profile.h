#pragma once

#include <span>
#include <string_view>

namespace morvi::application {

// What an imported model contains, named by the entities that carry it. The
// import picks one of the known profiles; it never builds one.
struct Ap242ImportProfile {
    std::string_view identifier;
    std::string_view representation;
    std::string_view solidModel;
    std::string_view shell;
    std::string_view outerBound;
    std::string_view bound;
    std::string_view loop;
    std::string_view surface;

    friend bool operator==(const Ap242ImportProfile&, const Ap242ImportProfile&) = default;
};

// Every profile the import knows, in a fixed order.
[[nodiscard]] std::span<const Ap242ImportProfile> ap242ImportProfiles();
// The known profile of that identifier; throws std::out_of_range for any
// other (the import only names profiles it knows).
[[nodiscard]] const Ap242ImportProfile& ap242ImportProfile(std::string_view identifier);

}  // namespace morvi::application

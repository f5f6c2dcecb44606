#include "bench/codecs/bench_inputs.h"

#include <cstring>
#include <random>

#include "core/json/value.h"
#include "core/json/writer.h"

namespace morvi::bench {
namespace {

const char* const kWords[] = {"sketch", "extrude",  "revolve",    "fillet",   "chamfer", "face",
                              "edge",   "vertex",   "body",       "shell",    "loop",    "boolean",
                              "union",  "subtract", "plane",      "cylinder", "cone",    "sphere",
                              "torus",  "spline",   "knot",       "the",      "of",      "and",
                              "radius", "distance", "constraint", "parallel", "tangent", "coincident"};

std::string generateText(std::size_t size, std::mt19937& rng) {
    std::string out;
    out.reserve(size + 64);
    std::size_t line = 0;
    while (out.size() < size) {
        const int words = 4 + static_cast<int>(rng() % 10);
        for (int w = 0; w < words; ++w) {
            if (w) out += ' ';
            out += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        }
        out += ' ';
        out += std::to_string(line++ * 37 % 10007);
        out += '\n';
    }
    out.resize(size);
    return out;
}

}  // namespace

std::string generateJsonText(std::size_t size) {
    using namespace ai::json;
    std::mt19937 rng(42);
    Array calls;
    std::string text;
    std::size_t estimate = 0;
    int index = 0;
    while (estimate < size) {
        Object arguments;
        arguments["feature"] = Value(std::string(kWords[rng() % 30]) + std::to_string(index));
        arguments["depth"] = Value(static_cast<double>(rng() % 100000) / 7.0);
        arguments["reverse"] = Value(rng() % 2 == 0);
        Array points;
        for (int p = 0; p < 6; ++p) {
            points.push_back(Value(Array{Value(static_cast<double>(rng() % 2000) * 0.125),
                                         Value(static_cast<double>(rng() % 2000) * -0.5), Value(p)}));
        }
        arguments["points"] = Value(std::move(points));
        arguments["note"] =
            Value(std::string("Created by the agent: \"") + kWords[rng() % 30] + "\"\n\tstep " + std::to_string(index));
        Object call;
        call["id"] = Value("call_" + std::to_string(index));
        call["name"] = Value(kWords[rng() % 30]);
        call["arguments"] = Value(std::move(arguments));
        call["ok"] = Value();
        calls.push_back(Value(std::move(call)));
        estimate += 330;
        ++index;
    }
    Object root;
    root["calls"] = Value(std::move(calls));
    root["model"] = Value("bracket");
    return serialize(Value(std::move(root)));
}

std::vector<std::uint8_t> generateInput(InputKind kind, std::size_t size) {
    std::mt19937 rng(1234 + static_cast<unsigned>(kind));
    std::vector<std::uint8_t> out;
    switch (kind) {
        case InputKind::Text: {
            const std::string text = generateText(size, rng);
            out.assign(text.begin(), text.end());
            break;
        }
        case InputKind::Json: {
            const std::string text = generateJsonText(size);
            out.assign(text.begin(), text.end());
            out.resize(size);
            break;
        }
        case InputKind::Brep: {
            // Records of an encoded solid: a tag, identities, coordinates on a grid.
            out.reserve(size + 64);
            std::uint32_t id = 1;
            while (out.size() < size) {
                const std::uint32_t header[3] = {0x45444745u, id, id / 2 + 1};
                const double xyz[3] = {static_cast<int>(rng() % 4000) * 0.05, static_cast<int>(rng() % 4000) * 0.05,
                                       (rng() % 4 == 0) ? 0.0 : static_cast<int>(rng() % 400) * 0.25};
                const auto* h = reinterpret_cast<const std::uint8_t*>(header);
                const auto* c = reinterpret_cast<const std::uint8_t*>(xyz);
                out.insert(out.end(), h, h + sizeof header);
                out.insert(out.end(), c, c + sizeof xyz);
                ++id;
            }
            out.resize(size);
            break;
        }
        case InputKind::Random:
            out.resize(size);
            for (auto& b : out) b = static_cast<std::uint8_t>(rng());
            break;
    }
    return out;
}

const char* inputName(InputKind kind) {
    switch (kind) {
        case InputKind::Text:
            return "text";
        case InputKind::Json:
            return "json";
        case InputKind::Brep:
            return "brep";
        case InputKind::Random:
            return "random";
    }
    return "?";
}

}  // namespace morvi::bench

// Pictures compared pixel for pixel, and drawing lists compared into the
// few lines a student reads (verdict.h).
#include "verdict.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

namespace verdict {

namespace {

// Each channel value faded three quarters of the way to white.
uint8_t faded(uint8_t value) {
    return static_cast<uint8_t>(255 - (255 - value) / 4);
}

// A different colour or text counts as much as this many pixels of moving.
constexpr long long COLOR_COST = 30;
constexpr long long TEXT_COST = 30;
constexpr long long FAR = 1 << 20; // one number's distance counts no more than this

const char *const KINDS[] = {"circle", "triangle", "rectangle", "text"};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// One drawing as the package describes it: "COLOR KIND at|with REST".
struct Drawing {
    std::string line;
    std::string kind; // empty when the line is not a drawing
    std::string color;
    std::string text; // a text's quoted words, from the first quote
    std::vector<long long> numbers;

    explicit Drawing(const std::string &whole) : line(whole) {
        std::string rest = whole;
        // The colour is the shortest start followed by " KIND at" or " KIND with".
        for (size_t space = whole.find(' '); space != std::string::npos && kind.empty();
             space = whole.find(' ', space + 1)) {
            if (space == 0)
                continue;
            for (const char *name : KINDS) {
                const std::string word = std::string(" ") + name + " ";
                if (whole.compare(space, word.size(), word) != 0)
                    continue;
                const size_t after = space + word.size();
                if (whole.compare(after, 3, "at ") == 0 || whole.compare(after, 5, "with ") == 0) {
                    color = whole.substr(0, space);
                    kind = name;
                    rest = whole.substr(after);
                    break;
                }
            }
        }
        if (kind == "text") {
            const size_t quote = rest.find('"');
            if (quote != std::string::npos) {
                text = rest.substr(quote);
                rest = rest.substr(0, quote);
            }
        }
        for (size_t i = 0; i < rest.size();) {
            const bool negative = rest[i] == '-' && i + 1 < rest.size() && is_digit(rest[i + 1]);
            if (!is_digit(rest[i]) && !negative) {
                i++;
                continue;
            }
            size_t end = i + (negative ? 1 : 0);
            long long value = 0;
            while (end < rest.size() && is_digit(rest[end])) {
                value = std::min(value * 10 + (rest[end] - '0'), FAR * 1024);
                end++;
            }
            numbers.push_back(negative ? -value : value);
            i = end;
        }
        const std::string filled = "filled";
        if (kind == "rectangle" && rest.size() >= filled.size() &&
            rest.compare(rest.size() - filled.size(), filled.size(), filled) == 0) {
            numbers.push_back(0); // a line width of none, to pair with an outline
        }
    }

    // How far apart two drawings of one kind are; -1 for two kinds.
    long long cost(const Drawing &other) const {
        if (kind.empty() || kind != other.kind || numbers.size() != other.numbers.size())
            return -1;
        long long far = 0;
        for (size_t i = 0; i < numbers.size(); i++)
            far += std::min(std::llabs(numbers[i] - other.numbers[i]), FAR);
        if (color != other.color)
            far += COLOR_COST;
        if (text != other.text)
            far += TEXT_COST;
        return far;
    }
};

// A line as the feedback shows it: at most MAX_WIDTH characters (UTF-8
// code points, a character never cut in two), "..." ending one cut short.
std::string shown(const std::string &line) {
    const auto starts_character = [&](size_t i) {
        return (static_cast<uint8_t>(line[i]) & 0xc0) != 0x80;
    };
    size_t characters = 0, keep = 0;
    for (size_t i = 0; i < line.size(); i++) {
        if (!starts_character(i))
            continue;
        if (characters == MAX_WIDTH - 3)
            keep = i;
        if (++characters > MAX_WIDTH)
            return line.substr(0, keep) + "...";
    }
    return line;
}

// The drawings of `lines` that the other side lacks, `counts` of each, in
// drawing order.
std::vector<Drawing> unmatched(const std::vector<std::string> &lines,
                               std::map<std::string, long long> counts) {
    std::vector<Drawing> found;
    for (const std::string &line : lines) {
        auto at = counts.find(line);
        if (at != counts.end() && at->second > 0) {
            at->second--;
            found.emplace_back(line);
        }
    }
    return found;
}

// How many more of each line `a` holds than `b`.
std::map<std::string, long long> surplus(const std::vector<std::string> &a,
                                         const std::vector<std::string> &b) {
    std::map<std::string, long long> counts;
    for (const std::string &line : a)
        counts[line]++;
    for (const std::string &line : b) {
        auto at = counts.find(line);
        if (at != counts.end())
            at->second--;
    }
    for (auto at = counts.begin(); at != counts.end();)
        at = at->second > 0 ? std::next(at) : counts.erase(at);
    return counts;
}

} // namespace

PictureComparison compare_pictures(const Picture &expected, const Picture &got,
                                   int channel_tolerance) {
    PictureComparison result;
    if (expected.width != got.width || expected.height != got.height) {
        result.differing = std::max(static_cast<long long>(expected.width) * expected.height,
                                    static_cast<long long>(got.width) * got.height);
        return result;
    }
    const size_t size = static_cast<size_t>(expected.width) * expected.height * 3;
    if (expected.rgb.size() < size || got.rgb.size() < size || expected.rgb == got.rgb)
        return result;
    Picture difference{expected.width, expected.height, std::vector<uint8_t>(size)};
    for (size_t i = 0; i < size; i += 3) {
        const uint8_t *a = &expected.rgb[i];
        const uint8_t *b = &got.rgb[i];
        if (std::abs(a[0] - b[0]) > channel_tolerance ||
            std::abs(a[1] - b[1]) > channel_tolerance ||
            std::abs(a[2] - b[2]) > channel_tolerance) {
            result.differing++;
            difference.rgb[i] = 255;
            difference.rgb[i + 1] = 0;
            difference.rgb[i + 2] = 0;
        } else {
            for (int c = 0; c < 3; c++)
                difference.rgb[i + c] = faded(a[c]);
        }
    }
    if (result.differing > 0)
        result.difference = std::move(difference);
    return result;
}

std::vector<std::string> drawing_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < MAX_DRAWINGS) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t\r\f\v") != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> compare_drawings(const std::vector<std::string> &expected,
                                          const std::vector<std::string> &got) {
    const auto missing_counts = surplus(expected, got);
    const auto extra_counts = surplus(got, expected);
    if (missing_counts.empty() && extra_counts.empty()) {
        if (expected == got)
            return {"the same drawings as expected, in the same order"};
        size_t at = 0;
        while (at < expected.size() && expected[at] == got[at])
            at++;
        return {"the same drawings as expected, in another order: drawing " +
                std::to_string(at + 1) + " is " + shown(got[at]) + "; expected " +
                shown(expected[at])};
    }
    const std::vector<Drawing> missing = unmatched(expected, missing_counts);
    const std::vector<Drawing> extra = unmatched(got, extra_counts);
    // Every pair of one kind, the nearest first; each drawing in one pair at most.
    std::vector<std::tuple<long long, size_t, size_t>> pairs;
    if (missing.size() <= MAX_PAIRED && extra.size() <= MAX_PAIRED) {
        for (size_t i = 0; i < missing.size(); i++) {
            for (size_t j = 0; j < extra.size(); j++) {
                const long long c = missing[i].cost(extra[j]);
                if (c >= 0)
                    pairs.emplace_back(c, i, j);
            }
        }
        std::sort(pairs.begin(), pairs.end());
    }
    std::vector<bool> used_missing(missing.size()), used_extra(extra.size());
    std::vector<std::string> lines;
    for (const auto &[c, i, j] : pairs) {
        if (used_missing[i] || used_extra[j])
            continue;
        used_missing[i] = used_extra[j] = true;
        lines.push_back("expected " + shown(missing[i].line) + "; got " + shown(extra[j].line));
    }
    for (size_t i = 0; i < missing.size(); i++) {
        if (!used_missing[i])
            lines.push_back("missing: " + shown(missing[i].line));
    }
    for (size_t j = 0; j < extra.size(); j++) {
        if (!used_extra[j])
            lines.push_back("extra: " + shown(extra[j].line));
    }
    if (lines.size() > MAX_LINES) {
        const size_t more = lines.size() - (MAX_LINES - 1);
        lines.resize(MAX_LINES - 1);
        lines.push_back("and " + std::to_string(more) + " more differences in the drawings");
    }
    return lines;
}

} // namespace verdict

// The drawings since the last clear, in the file that DOVRA_DRAWINGS names.
#include "dovra/draw/drawing_list.h"
#include "dovra/draw/text_encoding.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace dovra {

namespace {

// A program that draws without ever clearing (a trail that grows frame
// after frame) would fill the disk, or meet a grader's file size limit and
// be ended for it: past this size the list only says that more was drawn.
const long LIST_LIMIT = 4L << 20;
const char MORE[] = "... and more drawings than the list keeps\n";

enum ListState { UNREAD, OFF, OPEN };

struct List {
    ListState state = UNREAD;
    std::FILE *file = nullptr;
    long size = 0;
    bool full = false;
    bool opened_before = false;
    bool failure_reported = false;
};

List list;

void open_list() {
    list.state = OFF;
    const char *path = std::getenv("DOVRA_DRAWINGS");
    if (!path || !*path) {
        return;
    }
    list.file = std::fopen(path, list.opened_before ? "ab" : "wb");
    if (!list.file) {
        if (!list.failure_reported) {
            list.failure_reported = true;
            std::fprintf(stderr,
                         "DOVRA: cannot write the drawings to \"%s\" (DOVRA_DRAWINGS): %s\n", path,
                         std::strerror(errno));
        }
        return;
    }
    std::fseek(list.file, 0, SEEK_END);
    list.size = std::ftell(list.file);
    list.full = false;
    list.opened_before = true;
    list.state = OPEN;
}

bool truncate_to_nothing(std::FILE *file) {
#ifdef _WIN32
    return _chsize(_fileno(file), 0) == 0;
#else
    return ftruncate(fileno(file), 0) == 0;
#endif
}

} // namespace

bool drawing_list_on() {
    if (list.state == UNREAD) {
        open_list();
    }
    return list.state == OPEN;
}

void list_drawing(const char *description) {
    if (!drawing_list_on() || list.full) {
        return;
    }
    std::string line = utf8_text(description, std::strlen(description));
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    // One drawing, one line: a text's own line breaks are shown as spaces.
    for (char &c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    line += '\n';
    if (list.size + static_cast<long>(line.size() + sizeof MORE) > LIST_LIMIT) {
        line = MORE;
        list.full = true;
    }
    std::fputs(line.c_str(), list.file);
    std::fflush(list.file);
    list.size += static_cast<long>(line.size());
}

void clear_drawing_list() {
    if (!drawing_list_on()) {
        return;
    }
    std::fflush(list.file);
    if (truncate_to_nothing(list.file)) {
        std::rewind(list.file);
        list.size = 0;
        list.full = false;
    }
}

void close_drawing_list() {
    if (list.state == OPEN) {
        std::fclose(list.file);
    }
    list.file = nullptr;
    list.state = UNREAD;
}

} // namespace dovra

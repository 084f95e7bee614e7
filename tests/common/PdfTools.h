// Runs the poppler tools on a PDF and reads back what they report: the
// metadata (pdfinfo), the fonts (pdffonts), the text of a page range
// (pdftotext) and every word with its box (pdftotext -bbox).
#pragma once

#include "RunTool.h"
#include "TestRegex.h"

#include <string>
#include <vector>

namespace pelmr_test {

// Each helper runs one poppler tool through RunTool, captures its standard output and picks what
// it needs from that text with regexes or string searches. PdfPageCount builds on PdfInfo, while
// the others run their tool themselves. The exit code of RunTool is not looked at, so a run that
// prints nothing shows up only as empty text, an empty list or a page count of -1.
inline std::string PdfInfo(const std::string& pdf)
{
    std::string out;
    RunTool({"pdfinfo", pdf}, &out);
    return out;
}

inline int PdfPageCount(const std::string& pdf)
{
    std::smatch m;
    // Kept in a named string because the matches in m point into it and are read after the search.
    std::string info = PdfInfo(pdf);
    if (std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")))
        return std::stoi(m[1]);
    return -1;
}

// Text of pages first to last (0 for the document's end).
inline std::string PdfText(const std::string& pdf, int first = 1, int last = 0)
{
    std::vector<std::string> args = {"pdftotext", "-layout", "-f", std::to_string(first)};
    // Without -l pdftotext runs on to the last page, which is how 0 comes to mean the document's
    // end.
    if (last > 0) {
        args.push_back("-l");
        args.push_back(std::to_string(last));
    }
    args.push_back(pdf);
    // The dash sends the text to standard output, where RunTool collects it, instead of to a file
    // beside the PDF.
    args.push_back("-");
    std::string out;
    RunTool(args, &out);
    return out;
}

struct PdfFont {
    std::string name;
    bool embedded;
    bool subset;
};

inline std::vector<PdfFont> PdfFonts(const std::string& pdf)
{
    std::string out;
    RunTool({"pdffonts", pdf}, &out);
    std::vector<PdfFont> fonts;
    // The fonts start after the dashed rule under the column titles. With no rule in the output
    // both searches give npos, the loop is skipped and the list stays empty.
    std::size_t pos = out.find("------");
    pos = out.find('\n', pos);
    while (pos != std::string::npos && pos + 1 < out.size()) {
        std::size_t end = out.find('\n', pos + 1);
        std::string line = out.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        // Moved on before the line is judged, so that the continue for short lines cannot loop on
        // the same line.
        pos = end;
        // name type encoding emb sub uni object ID: emb and sub are the
        // yes/no words counted from the end of the line.
        std::vector<std::string> words;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            std::size_t j = line.find(' ', i);
            if (i < line.size())
                words.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
            i = j == std::string::npos ? line.size() : j;
        }
        if (words.size() < 7)
            continue;
        // The type can be one word or several, so only the distance from the end is fixed. In
        // "Arial CID TrueType Identity-H yes no yes 8 0" n is 9, so words[4] is emb and words[5]
        // is sub.
        const std::size_t n = words.size();
        fonts.push_back({words[0], words[n - 5] == "yes", words[n - 4] == "yes"});
    }
    return fonts;
}

struct PdfWord {
    int page;
    double xMin, yMin, xMax, yMax;
    double pageWidth, pageHeight;
    std::string text;
};

// Walks the page and word tags in document order, so that each word gets the number, counted from
// 1, and the size of the page tag last read before it. The text is kept as printed, with entities
// such as &amp; not decoded.
inline std::vector<PdfWord> PdfWords(const std::string& pdf)
{
    std::string out;
    RunTool({"pdftotext", "-bbox", pdf, "-"}, &out);
    std::vector<PdfWord> words;
    std::regex pageRe("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
    std::regex wordRe(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
    int page = 0;
    double width = 0, height = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t nextPage = out.find("<page ", pos);
        std::size_t nextWord = out.find("<word ", pos);
        if (nextWord == std::string::npos)
            break;
        std::smatch m;
        if (nextPage != std::string::npos && nextPage < nextWord) {
            std::string tag = out.substr(nextPage, out.find('>', nextPage) - nextPage + 1);
            if (std::regex_search(tag, m, pageRe)) {
                ++page;
                width = std::stod(m[1]);
                height = std::stod(m[2]);
            }
            // One character past the tag's start is enough for the next search not to find the
            // same tag again.
            pos = nextPage + 1;
            continue;
        }
        std::size_t end = out.find("</word>", nextWord);
        std::string tag = out.substr(nextWord, end + 7 - nextWord);
        if (std::regex_search(tag, m, wordRe))
            words.push_back(
                {page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), width, height, m[5]});
        pos = end;
    }
    return words;
}

} // namespace pelmr_test

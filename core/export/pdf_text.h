#pragma once
// Text for the PDF's standard Helvetica fonts: conversion to their WinAnsi encoding and the
// standard character widths used for wrapping, centring and leaders. Internal to the exports.
#include <string>
#include <string_view>
#include <vector>

namespace velnor::pdf {

// UTF-8 to WinAnsi bytes. A character the encoding lacks becomes "?"; a tab becomes a space;
// line feeds and carriage returns stay for the wrapping.
std::string toWinAnsi(std::string_view utf8);

// Width in millimetres of WinAnsi `text` in Helvetica (bold or normal) at `sizePt` points.
double textWidthMm(std::string_view winAnsi, bool bold, double sizePt);

// Lines of `winAnsi` no wider than `widthMm`: cut at every line feed (a carriage return before it
// dropped), then filled greedily word by word (words are separated by single spaces); a word
// wider than a line is cut between characters, its first piece filling the current line. An
// empty piece gives an empty line.
std::vector<std::string> wrapText(std::string_view winAnsi, double widthMm, bool bold,
                                  double sizePt);

constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace velnor::pdf

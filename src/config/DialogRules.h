#pragma once
// The settings dialog's rules, kept apart from its widgets so that they are tested without a
// display. Texts are cp1252 bytes, as the product's texts are.
//
//   CharNameTable()                 256 names by character code; empty except control codes,
//                                   32 "SPACE", 127 "DEL" and 255 "SP"
//   CharacterLabel(v)               the label beside a character field showing v: " " for -1,
//                                   the table's name, else the character itself; "" outside
//                                   -1..255 (a value the user is still typing)
//   kPortItems ... kModeCaptions    the items of the option groups, in their order
//   OptionIndexForPosition(p, n)    the item a position selects in a group of n: -1 (none)
//                                   for p <= -1, the last item for p >= n
//   OptionIndexForText(items, t)    the item whose text is t, or -1
//   SpinRangeOf(field)              minimum, maximum and longest entry of a spin field
//   SpinValueOfText(field, text)    the value a spin field's text stands for: the number it
//                                   spells brought into range, or the minimum for any other text
//   IsCharacterField(field)         whether the field holds a character code (and has a label)
//   ControlName(c), LabelName(c)    the control's name ("spPre2") and its label's ("lbPre2")
//   ArrangementFor(mode)            which panels the mode shows and enables; none for a text
//                                   that is no mode
//   FolderWithSeparator(folder)     `folder` ending with a separator, the platform's own when
//                                   one is added (empty stays empty)
// Thread: any (constant tables).
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/DialogControls.h"

namespace qv {

const std::array<std::string_view, 256>& CharNameTable();
std::string CharacterLabel(int value);

inline constexpr std::array<std::string_view, 10> kPortItems{
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"};
inline constexpr std::array<std::string_view, 8> kSpeedItems{"1200",  "2400",  "4800",  "9600",
                                                             "19200", "38400", "57600", "115200"};
inline constexpr std::array<std::string_view, 5> kParityItems{"None", "Even", "Mark", "Odd",
                                                              "Space"};
inline constexpr std::array<std::string_view, 2> kDataBitsItems{"7", "8"};
inline constexpr std::array<std::string_view, 2> kStopBitsItems{"1", "2"};
inline constexpr std::array<std::string_view, 3> kFlowCaptions{"NESSUNO", "HARDWARE", "SOFTWARE"};
inline constexpr std::array<std::string_view, 3> kModeCaptions{"KR418", "VO61/VU51",
                                                               "EMULAZIONE TASTIERA"};

int OptionIndexForPosition(int position, int count);
int OptionIndexForText(std::span<const std::string_view> items, std::string_view text);

struct SpinRange {
  int minimum;
  int maximum;
  int maxLength;  // 0: no limit
};
SpinRange SpinRangeOf(Control field);
int SpinValueOfText(Control field, std::string_view text);
bool IsCharacterField(Control field);
std::string ControlName(Control control);
std::string LabelName(Control field);

// "unchanged" is nothing: the mode leaves that control as it was.
struct PanelArrangement {
  bool terminaleVisible;                    // PnTerminale: preambles and postambles
  bool sostituzioniVisible;                 // PnSostituzioni: substitutions
  bool emulazioneVisible;                   // PnEmulazione: typing delays
  std::optional<bool> recordDelaysEnabled;  // lb/SpRitardorecord, lb/SpRitardoOgni
  bool filenameVisible;                     // gpFilename
  std::optional<bool> dataFileEnabled;      // EdNomeFile, BtCercaFile, CkSovrascrivi
};
std::optional<PanelArrangement> ArrangementFor(std::string_view mode);

std::string FolderWithSeparator(std::string_view folder);

}  // namespace qv

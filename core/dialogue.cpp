// The logger dialogue.
//
// Theory of operation. The logger answers one command at a time. `CurrentCommand` holds
// the letter of the last command sent, and every chunk the serial link delivers is read
// as the reply to that command; the handling of each reply sends the next command itself.
// A read-out is the chain
//
//   "#27" "N" --serial number--> "T" --clock--> "O" --record--> "O" ... --"No ..."--> "V"
//   --version and memory size--> "E" --sets and stations--> (end; stays in "E")
//
// Routing of a chunk by `CurrentCommand`:
//
//   "E"  sets-and-stations reply: label, counts, Set buttons; nothing sent
//   "F"  station-setting reply: answers "Sets"/"stations" prompts; "E" when finished
//   "V"  version reply: labels, FirmwareLevel; sends "E"
//   "N"  serial-number reply: label; sends "T"
//   "S"  clock-setting reply: answers the field prompts with two digits and CR
//   "T"  clock reply: label; sends "O"
//   "O"  record reply: one notepad line per record; "O" again, or "V" after "No"
//   else (empty, "X" after a stop, "M", "C") the chunk is dropped
//
// Nothing times out and nothing is repeated: a silent logger leaves the dialogue in the
// state of the unanswered command until the operator starts again.

#include "core/dialogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "core/reply_tokenizer.h"

namespace tempovik {

namespace {

constexpr std::size_t kMaxChunkBytes = 90;
constexpr std::size_t kMaxText = 255;
// A record reply longer than this may carry a fourth field.
constexpr std::size_t kPlainRecordLength = 22;

constexpr std::string_view kNoReply = "No Reply from Tempovik !";
constexpr std::string_view kBlank = " ";

// The next word of a reply: advances `rest` past it.
std::string_view NextWord(std::string_view& rest) {
  const SplitWord split = SplitFirstWord(rest);
  rest = split.rest;
  return split.word;
}

std::string FormatDate(DateOrder order, std::string_view first, std::string_view second,
                       std::int64_t year) {
  const std::string_view day_or_month = order == DateOrder::DDMM ? first : second;
  const std::string_view other = order == DateOrder::DDMM ? second : first;
  std::string date;
  date.append(day_or_month).append("/").append(other).append("/");
  date.append(std::to_string(year));
  return date;
}

std::string TwoDigits(int value) {
  std::array<char, 3> digits{};
  const int within_century = ((value % 100) + 100) % 100;
  std::snprintf(digits.data(), digits.size(), "%02d", within_century);
  return std::string(digits.data(), 2);
}

std::string RecordsFound(std::int32_t count) { return std::to_string(count) + " Records Found"; }

}  // namespace

Dialogue::Dialogue(WindowInterface& window, SerialLine& line, ClockReading clock)
    : window_(window), line_(line), clock_(std::move(clock)) {}

void Dialogue::Comm1Rx(const char* data, std::int32_t size) {
  const std::size_t length =
      (data == nullptr || size <= 0) ? 0 : std::min(static_cast<std::size_t>(size), kMaxChunkBytes);
  std::string_view chunk(data, length);
  chunk = chunk.substr(0, chunk.find('\0'));

  if (CurrentCommand == "E") {
    SetsAndStationsReply(chunk);
  } else if (CurrentCommand == "F") {
    StationSettingReply(chunk);
  } else if (CurrentCommand == "V") {
    VersionReply(chunk);
  } else if (CurrentCommand == "N") {
    SerialNumberReply(chunk);
  } else if (CurrentCommand == "S") {
    ClockSettingReply(chunk);
  } else if (CurrentCommand == "T") {
    ClockReply(chunk);
  } else if (CurrentCommand == "O") {
    RecordReply(chunk);
  }
}

// ---- Operator actions -------------------------------------------------------------------

void Dialogue::Getdata() {
  window_.SetEnabled(Control::StationEdit, false);
  window_.SetVisible(Control::StationEdit, false);
  window_.Memo1Clear();
  window_.SetEnabled(Control::ListBox1, false);
  window_.SetVisible(Control::ListBox1, false);
  for (Control hidden :
       {Control::SetListBox, Control::SetGroup, Control::alphaButton, Control::NumerButton}) {
    window_.SetVisible(hidden, false);
  }
  window_.SetCaption(Label::Label1, kNoReply);
  for (Label blanked : {Label::StationsLabel, Label::VersionLabel, Label::CapacityLabel}) {
    window_.SetCaption(blanked, kBlank);
  }
  window_.SetEnabled(Control::StationButton, false);
  PromptSernum();
}

void Dialogue::Clearmemory1Click() {
  window_.SetCaption(Label::Label1, kBlank);
  // The question is modal: replies that arrive meanwhile are handled at once.
  if (!window_.AskConfirmation("Clear Tempovik Memory: Are You Sure?")) return;
  CurrentCommand = "C";
  Send("C");
  PromptSernum();
}

void Dialogue::Recovermemory1Click() {
  CurrentCommand = "M";
  Send("M");
}

void Dialogue::Stoprecords() { CurrentCommand = "X"; }

// ---- Command senders --------------------------------------------------------------------

void Dialogue::PromptSernum() {
  // After "M" the logger is waiting to give out its samples again; the escape would undo it.
  if (CurrentCommand != "M") Send("#27");
  window_.SetCaption(Label::Label1, kNoReply);
  CurrentCommand = "N";
  RecordCount = 0;
  Send("N");
}

void Dialogue::PromptTime() {
  CurrentCommand = "T";
  Send("T");
}

void Dialogue::PromptRecord() {
  CurrentCommand = "O";
  Send("O");
  PendingRecordText.clear();
  provisional_line_.reset();
}

void Dialogue::PromptVersion() {
  CurrentCommand = "V";
  Send("V");
}

void Dialogue::PromptStations() {
  CurrentCommand = "E";
  Send("E");
}

void Dialogue::Send(std::string_view command) { line_.SendText(command); }

// ---- Read-out replies -------------------------------------------------------------------

void Dialogue::SerialNumberReply(std::string_view text) {
  window_.SetCaption(Label::Label1, kBlank);
  window_.SetCaption(Label::SerialLabel, SplitFirstWord(text).word);
  PromptTime();
}

void Dialogue::ClockReply(std::string_view text) {
  std::string_view rest = text;
  const std::string_view time = NextWord(rest);
  const std::string_view first = NextWord(rest);
  const std::string_view second = NextWord(rest);
  const std::string_view year = NextWord(rest);
  // A year that does not convert is shown as far as it was read (an empty one as 2000).
  const std::int64_t full_year = FullYear(TextToInteger(year).value);

  std::string caption(time);
  caption.append("\t").append(FormatDate(DateMode, first, second, full_year));
  window_.SetCaption(Label::TimeDateLabel, caption);
  PromptRecord();
}

void Dialogue::RecordReply(std::string_view chunk) {
  std::string joined = PendingRecordText;
  joined.append(chunk);
  if (joined.size() > kMaxText) joined.resize(kMaxText);
  const bool may_have_fourth_field = joined.size() > kPlainRecordLength;

  std::string_view rest = joined;
  const std::string_view time = NextWord(rest);
  if (time == "No") {
    window_.SetCaption(Label::Label1, RecordCount == 0 ? std::string("Tempovik memory is empty !")
                                                       : RecordsFound(RecordCount));
    PromptVersion();
    return;
  }
  const std::string_view first = NextWord(rest);
  const std::string_view second = NextWord(rest);
  const std::string_view year = NextWord(rest);
  // The hyphen separates words, but one standing right before the temperature is its sign.
  const std::string_view before_temperature = rest;
  const std::string_view temperature_word = NextWord(rest);
  const std::size_t temperature_at =
      before_temperature.size() - rest.size() - temperature_word.size();
  const bool below_zero = !temperature_word.empty() && temperature_at > 0 &&
                          before_temperature[temperature_at - 1] == '-';
  std::string_view extra;
  std::string_view extra_follower;
  if (may_have_fourth_field) {
    extra = NextWord(rest);
    extra_follower = NextWord(rest);
  }

  const IntegerConversion year_value = TextToInteger(year);
  const std::string_view unit = temperature_word.size() > 4 ? temperature_word.substr(4, 1) : "";
  window_.SetCaption(Label::UnitsLabel, unit);

  std::string line(time);
  line.append("\t").append(FormatDate(DateMode, first, second, FullYear(year_value.value)));
  line.append("\t");
  if (below_zero) line.append("-");
  line.append(temperature_word.substr(0, 4));
  if (may_have_fourth_field && !extra_follower.empty()) line.append("\t").append(extra);
  if (line.size() > kMaxText) line.resize(kMaxText);

  if (year_value.ok) {
    ShowRecordLine(line);
    window_.SetCaption(Label::Label1, RecordsFound(RecordCount));
  } else {
    window_.SetCaption(Label::Label1, "Searching for data,please wait..");
  }

  if (unit == "F" || unit == "C") {
    PromptRecord();
  } else {
    PendingRecordText = std::move(joined);
  }
}

// A record may arrive in pieces. Its first piece that reads as a record is shown (and
// counted) at once; the pieces after it only correct that line, so that each record gives
// one line and one count. A line the operator has typed after it, or removed, is left
// alone, and the corrected line then goes at the end.
void Dialogue::ShowRecordLine(const std::string& line) {
  if (!provisional_line_) {
    window_.Memo1AppendLine(line);
    ++RecordCount;
  } else if (!window_.Memo1ReplaceLastLine(*provisional_line_, line)) {
    window_.Memo1AppendLine(line);
  }
  provisional_line_ = line;
}

void Dialogue::VersionReply(std::string_view text) {
  std::string_view rest = text;
  const std::string_view version = NextWord(rest);
  const std::string_view capacity = NextWord(rest);
  FirmwareLevel = ParseNumberPair(version).first;
  window_.SetCaption(Label::VersionLabel, version);
  // Loggers whose version word starts with "D" only know two feature levels.
  if (!version.empty() && version.front() == 'D') FirmwareLevel = FirmwareLevel < 7 ? 0 : 6;
  window_.SetCaption(Label::CapacityLabel, capacity);
  PromptStations();
}

// ---- Sets and stations ------------------------------------------------------------------

void Dialogue::SetsAndStationsReply(std::string_view text) {
  const std::string_view word = SplitFirstWord(text).word;
  const NumberPair counts = ParseNumberPair(word);
  SetCount = counts.first;
  StationCount = counts.second;
  window_.SetCaption(Label::StationsLabel, word);
  AlphaSets = false;
  if (FirmwareLevel >= 7) {
    AlphaSets = !word.empty() && word.front() == 'a';
    window_.SetEnabled(Control::SetButton, StationCount <= 999);
  } else {
    // Older loggers answer with the station count alone.
    StationCount = SetCount;
    SetCount = 0;
    window_.SetEnabled(Control::SetButton, false);
  }
  if (FirmwareLevel > 0) window_.SetEnabled(Control::StationButton, true);
}

void Dialogue::StationSettingReply(std::string_view text) {
  const SplitWord first = SplitFirstWord(text);
  bool finished = first.word == "stored";
  if (first.word == "Sets") {
    if (AlphaSets) Send("a");
    const std::string answer = std::to_string(SetCount) + "\r";
    line_.SendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
  } else if (SplitFirstWord(first.rest).word == "stations") {
    const std::string answer = std::to_string(StationCount) + "\r";
    line_.SendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
    if (FirmwareLevel <= 6) finished = true;
  }
  if (finished) {
    PromptStations();
    window_.SetCaption(Label::Label1, "Number of stations has been set");
  }
}

void Dialogue::StartStationSetting() {
  CurrentCommand = "F";
  Send("F");
}

void Dialogue::StationButtonClick() {
  if (FirmwareLevel <= 6) {
    window_.SetCaption(Label::Label1, "Ensure Tempovik is switched on, then select number");
    window_.SetEnabled(Control::ListBox1, true);
    window_.SetVisible(Control::ListBox1, true);
    // The list offers 1 to 8; any other count selects nothing.
    const bool listed = StationCount >= 1 && StationCount <= 8;
    window_.SetItemIndex(ListBox::ListBox1, listed ? StationCount - 1 : -1);
  } else {
    window_.SetCaption(Label::Label1, "Ensure Tempovik is switched on, then enter number");
    window_.SetEnabled(Control::StationEdit, true);
    window_.SetVisible(Control::StationEdit, true);
    window_.ClearStationEdit();
    window_.FocusStationEdit();
    window_.SetVisible(Control::CheckBox1, true);
  }
}

void Dialogue::ListBox1Click() {
  const int index = window_.ItemIndex(ListBox::ListBox1);
  if (index < 0) return;  // nothing picked
  window_.SetCaption(Label::Label1, kNoReply);
  StationCount = index + 1;
  window_.SetEnabled(Control::ListBox1, false);
  window_.SetVisible(Control::ListBox1, false);
  StartStationSetting();
}

void Dialogue::StationEditExit() {
  const std::string text = window_.StationEditText();
  std::size_t i = text.find_first_not_of(' ');
  std::int64_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = std::min<std::int64_t>(number * 10 + (text[i] - '0'), 9999);
  }
  StationCount = static_cast<std::int32_t>(number);
  window_.SetVisible(Control::CheckBox1, false);
  window_.SetEnabled(Control::StationEdit, false);
  window_.SetVisible(Control::StationEdit, false);
  if (StationCount > 999) SetCount = 0;  // a thousand stations or more leave no sets
  StartStationSetting();
}

void Dialogue::SetButtonClick() {
  for (Control shown : {Control::SetGroup, Control::alphaButton, Control::NumerButton}) {
    window_.SetVisible(shown, true);
  }
  window_.SetChecked(RadioButton::NumerButton, true);
  if (AlphaSets) window_.SetChecked(RadioButton::alphaButton, true);
  window_.SetVisible(Control::SetListBox, true);
}

void Dialogue::SetListBoxClick() {
  const int index = window_.ItemIndex(ListBox::SetListBox);
  if (index < 0) return;  // nothing picked
  window_.SetCaption(Label::Label1, kNoReply);
  AlphaSets = window_.IsChecked(RadioButton::alphaButton);
  SetCount = index;
  if (SetCount < 1) AlphaSets = false;
  for (Control hidden :
       {Control::SetListBox, Control::SetGroup, Control::alphaButton, Control::NumerButton}) {
    window_.SetVisible(hidden, false);
  }
  StartStationSetting();
}

// ---- Clock setting ----------------------------------------------------------------------

void Dialogue::SettimebuttonClick() {
  const LocalDateTime now = clock_();
  ClockDay = TwoDigits(now.day);
  ClockMonth = TwoDigits(now.month);
  ClockYear = TwoDigits(now.year);
  ClockHour = TwoDigits(now.hour);
  ClockMinute = TwoDigits(now.minute);
  CurrentCommand = "S";
  Send("S");
  window_.SetCaption(Label::Label1, kNoReply);
}

void Dialogue::ClockSettingReply(std::string_view text) {
  const SplitWord first = SplitFirstWord(text);
  if (first.word == "time") {
    window_.SetCaption(Label::Label1, "Time and date stored in Tempovik OK");
    return;
  }
  const std::string_view field = SplitFirstWord(first.rest).word;
  const std::pair<std::string_view, const std::string*> answers[] = {
      {"hours", &ClockHour},  {"minutes", &ClockMinute}, {"date", &ClockDay},
      {"month", &ClockMonth}, {"year", &ClockYear},
  };
  const auto match = std::find_if(std::begin(answers), std::end(answers),
                                  [field](const auto& entry) { return entry.first == field; });
  // A prompt that names no field of the clock is left unanswered: echoing the logger's own
  // text back as an answer could set a wrong value.
  if (match == std::end(answers)) return;
  const std::string answer = *match->second + "\r";
  std::string status(field);
  status.append(" set to ").append(answer);
  window_.SetCaption(Label::Label1, status);
  line_.SendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
}

}  // namespace tempovik

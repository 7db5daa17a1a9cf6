// Every keyword the engines read from their inputs files, in one place: the readers take what is
// theirs, and a line whose keyword no engine reads is named rather than dropped without a word.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::keywords {

// The basic, travel-time, treatment and fire-growth engines share one inputs file, each taking its
// own keywords and passing over the others'. Keywords there are read in any letter case; these are
// upper case.
const std::vector<std::string_view>& BasicSettings();
// The basic engine's outputs, in the order of its output slots.
const std::vector<std::string_view>& BasicOutputs();
const std::vector<std::string_view>& TravelTimeSettings();
const std::vector<std::string_view>& TreatmentSettings();
const std::vector<std::string_view>& GrowthSettings();
// The fire-effects inputs file is its engine's alone; its keys keep their letter case. Its outputs
// are the engine's output codes.
const std::vector<std::string_view>& EffectsSettings();

// The output slot of an upper-case keyword; -1 when it names no output.
int BasicOutputSlot(std::string_view key);
// Whether some engine of the suite reads an upper-case keyword of the shared inputs file.
bool AnyEngineReads(std::string_view key);

// The data blocks of the shared file (a count line and the lines it counts): a file holds one of each.
bool IsDataBlock(std::string_view upperKey);
// The refusal of the first data block given again from lines[first] on, naming both its lines
// ("FILE, line 16: ..."), with its upper-case keyword in key; empty when every block is given once.
std::string RepeatedBlock(const std::vector<std::string>& lines, size_t first, const std::string& file,
                          std::string& key);

// How a reader takes a data block given again: the engines refuse the file (RepeatedBlock says why);
// the run import reads the last block, as it reads the last line of a setting, and says so.
enum class RepeatedBlocks { Refused, LastRead };

// What a shared inputs file holds that no engine takes as written, one text per line from lines[first]
// on ("Line 5: ..." counted from 1): a keyword no engine reads, a setting given again (with the line
// used, the last), an output given again or with a value, and for the import a data block given again.
// Lines without a colon, blank lines and comments are the readers' own business.
// alsoRead names keywords a reader other than the engines takes (the run import).
std::vector<std::string> SharedInputsWarnings(const std::vector<std::string>& lines, size_t first,
                                              const std::function<bool(std::string_view)>& alsoRead = {},
                                              RepeatedBlocks blocks = RepeatedBlocks::Refused);

// What the fire-effects engine does not read in its inputs file, one text per line from lines[first]
// on: a line without a colon, a key that is neither a setting nor an output, a setting given again,
// an output given again or with a value. isOutput tells the output keywords (without their colon).
// lastUsed: the reader takes a repeated setting's last line (the run import) and says which.
std::vector<std::string> EffectsInputsFaults(const std::vector<std::string>& lines, size_t first,
                                             const std::function<bool(std::string_view)>& isOutput,
                                             bool lastUsed = false);

// A fire-effects line as its key and value: the key is what stands before the colon, in its own
// letters, with blanks around it taken off as in the shared file; false when the line has no colon.
bool EffectsKeyLine(const std::string& line, std::string& key, std::string& value);

} // namespace quenlor::keywords

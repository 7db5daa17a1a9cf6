// The point-forecast service's answer: a weather stream as it comes, saved only when every line
// of it is one the main program reads whole and its hours cover the period. An hour its clock
// gives twice when daylight time ends is saved as one record, the stream's clock holding one.

#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxRequest.h"

#include <string>
#include <vector>

int WxRequest::SavePointStream(const std::string& answer, std::string& error) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : answer) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    // Whether it is a stream at all is asked of every line, a last one without its end too.
    WxStream stream;
    stream.ReadLines(lines);
    if (!line.empty())
        stream.ReadLines({line});
    if (stream.records.empty()) {
        error += "The point-forecast service did not answer with a weather stream.";
        return 0;
    }
    if (!AnswerIsWhole(answer, true, SourceLabel(WxSourcePointForecast))) {
        error += answerProblem;
        return 0;
    }
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    // The service's stream is checked as the converters' streams are: the user's earlier file
    // is replaced only by one the main program reads. Its lines are the answer's.
    const ConvertingAnswers converting(*this, text, nullptr);
    const int written = WriteCheckedText(text);
    if (written != 1)
        error += StreamProblemText(written, "Error opening output file");
    return written == 1 ? 1 : 0;
}

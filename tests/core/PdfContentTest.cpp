// The quick reading of content streams against qpdf's tokenizer: the same operators with the same
// operands, the stream written back unchanged, and what the quick read does not take left to qpdf.

#include "output/PdfContent.h"

#include <gtest/gtest.h>

#include <qpdf/Pl_Buffer.hh>

#include <string>
#include <vector>

namespace quillmark::testing {
namespace {

using output::pdf::OperatorReader;
using output::pdf::Token;
using output::pdf::Tokens;

// Writes everything back as it came and notes each operator with its operands.
class Recorder : public OperatorReader
{
public:
    Recorder() : OperatorReader(true) {}
    std::vector<std::string> seen;

protected:
    void handleOperator(const Token& op, const Tokens& operands, const std::string& text) override
    {
        std::string line = op.getType() == QPDFTokenizer::tt_eof ? "<end>" : op.getValue();
        for (const Token& t : operands) {
            line += " " + std::to_string(int(t.getType()));
            if (t.getType() != QPDFTokenizer::tt_string)
                line += ":" + t.getValue();
        }
        seen.push_back(line);
        pass(text, op);
    }
};

struct Read
{
    std::string written;
    std::vector<std::string> seen;
};

Read throughQpdf(const std::string& content)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle stream = pdf.newStream(content);
    Recorder recorder;
    Pl_Buffer buffer("out");
    stream.filterAsContents(&recorder, &buffer);
    const std::shared_ptr<Buffer> bytes = buffer.getBufferSharedPointer();
    return {bytes ? std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()) : std::string(),
            recorder.seen};
}

TEST(ContentStreams, TheQuickReadSeesWhatQpdfSees)
{
    const char* streams[] = {
        "q 1 0 0 -1 0 842 cm 0.5 0.25 1 rg 0 0 1 RG\n10 10 100 50 re f Q",
        "BT /F1 12 Tf 72 700 Td (Hello \\(world\\) (nested)) Tj [(A) -120 (B)] TJ ET",
        "/CS0 cs 0.2 .5 1. scn /P1 scn <48656c6c6f> Tj % a comment 1 0 0 rg\n0 g",
        "/OC /L1 BDC << /MCID 3 /Alt (x) /F [1 2] >> BDC EMC EMC -3 +2 -.5 w",
        "true false null 3 d0 [] 0 d /GS1 gs /Im0 Do",
        "",
        "   \n  Q",
        "1 2 3",
    };
    for (const char* text : streams) {
        const std::string content(text);
        const Read slow = throughQpdf(content);
        Recorder recorder;
        std::string written;
        ASSERT_TRUE(recorder.readQuickly(content, written)) << text;
        EXPECT_EQ(written, slow.written) << text;
        EXPECT_EQ(recorder.seen, slow.seen) << text;
    }
}

TEST(ContentStreams, WhatTheQuickReadDoesNotTakeIsLeftToQpdfUntouched)
{
    const char* streams[] = {
        "q BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI Q",   // inline image
        "/A#20B cs 1 0 0 sc",                               // a name with an escape
        "{ 1 2 add } 0 0 1 rg",                             // braces
        "1.2.3 w",                                          // looks like a number and is none
        "(unclosed 0 0 1 rg",
        "<48656c",
        "0 0 1 rg )",
    };
    for (const char* text : streams) {
        Recorder recorder;
        std::string written;
        EXPECT_FALSE(recorder.readQuickly(text, written)) << text;
        EXPECT_TRUE(written.empty()) << text;
        EXPECT_TRUE(recorder.seen.empty()) << text;
    }
}

} // namespace
} // namespace quillmark::testing

// The context in which expressions are parsed and evaluated: factories, the variable store, the error
// list and the output channel. The meaning of numbers and names is left to derived environments.
#pragma once

#include <cstdarg>

#include "calculator/vantor_class.h"
#include "containers/list.h"
#include "containers/map.h"

namespace Utilities {
class GrowingText;
}

namespace Vantor {

class Number;
class Evaluator;
class FunctionEvaluator;

class Environment : public VantorClass {
  public:
    static constexpr int messageBufferSize = 1024;
    static constexpr int outputScratchSize = 5120;
    static constexpr int printBufferSize = 16384;

    class Error : public Utilities::List::Item {
      public:
        explicit Error(const char* text);
        Error(const Error&) = delete;
        Error& operator=(const Error&) = delete;
        ~Error() override;
        char* message;
    };

    Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment() override;

    const char* ClassName() const override { return "Environment"; }
    virtual void PrintInformation();
    // A new number of the environment's type holding zero; the caller owns it.
    virtual Number* CreateNumber() = 0;
    // A new function node with no arguments for a function name, or none.
    virtual FunctionEvaluator* CreateFunction(const char* name);
    // An evaluator for a name the environment defines itself, or none for an ordinary variable.
    virtual Evaluator* CreateConstant(const char* name) = 0;
    // The parser sets attachOperands before the call. A factory that returns a node and leaves it set
    // gets the operands linked in by the parser; one that clears it has taken the operands itself. With
    // none returned the parser keeps the operands and uses its own table.
    virtual Evaluator* CreateBinaryOperator(const char* op, Evaluator* left, Evaluator* right,
                                            bool& attachOperands);
    virtual Evaluator* CreateUnaryOperator(const char* op, Evaluator* operand, bool& attachOperands);
    virtual bool LookupVariable(const char* name, Number& result);
    // Stores a copy of value; the caller keeps value.
    virtual bool StoreVariable(const char* name, const Number& value);

    // Messages longer than the 1023 characters the formatting buffer holds are cut there; control
    // bytes (below 0x20, and 0x7f) are shown as \xNN, still within 1023 characters. Callers quote a
    // user's long texts through Utilities::QuotedText.
    void AddError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends to the attached growing text (outputText), whole, when there is one. Otherwise appends to
    // the attached buffer: false without a buffer, and also when the text had to be cut (to the 5119
    // characters of the scratch buffer or to what is left of the attached buffer); whatever fits is
    // still appended and the buffer stays NUL-terminated within its size.
    bool Output(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool PrintNumber(const Number& number);
    bool PrintVariables();

    // Charges one evaluation step to the work budget of the call. False once the evaluation must stop
    // (a limit passed, or a stop requested); the first refusal adds the reason to the messages.
    bool TakeStep();
    // Adds the reason the evaluation stopped to the messages, once, when it stopped and nobody said so.
    void ReportStop();

    // The number of messages, and the message at a 0-based position (oldest first), or none.
    int ErrorCount() const { return errors.count; }
    const char* ErrorMessage(int index) const;

    // The most messages a caller that reports each calculation's own messages keeps between
    // calculations: it forgets the older ones with KeepNewestErrors, so that the list does not grow
    // for as long as the environment lives.
    static constexpr int keptErrorCount = 256;
    // Deletes the oldest messages until at most count remain.
    void KeepNewestErrors(int count);

    Utilities::Map<Number*> variables;
    Utilities::List errors;
    char* outputBuffer = nullptr;
    unsigned int outputBufferSize = 0;
    // When set (by the host, which owns it), the output goes here, with no limit, instead of the buffer.
    Utilities::GrowingText* outputText = nullptr;

  private:
    bool AppendOutput(const char* text);
};

}  // namespace Vantor

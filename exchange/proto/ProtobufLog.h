#pragma once

// The Protocol Buffers runtime writes one log line for each text field that is not valid UTF-8
// when it reads or writes a message, so a hostile file or reply holding thousands of such texts
// would flood the log. While a batch (one read or one write of a transfer message) runs on a
// thread, those lines are counted instead, and the batch ends with one line that sums them up.
// The runtime's other lines go to the program's log as they come.
class ProtobufLog
{
public:
    // Routes the runtime's log lines through this class; done once, by the first batch.
    static void install();

    class Batch
    {
    public:
        // `operation` names what the batch does in its summary ("reading", "writing").
        explicit Batch(const char* operation);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        const char* m_operation;
    };
};

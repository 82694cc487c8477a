// The terminal device: where screen bytes go and key bytes come from. The real
// one is the controlling terminal in raw mode on the alternate screen, put back
// exactly as it was on every way out; tests put a scripted one in its place.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A terminal as the screen layer needs it.
class TermDevice {
public:
    virtual ~TermDevice() = default;
    // Prepares the device for full-screen editing; 0, or -1 when it cannot be used.
    virtual int open() = 0;
    // Puts the device back as it was before open (no effect when not open).
    virtual void close() = 0;
    // Reads at most size bytes, waiting at most timeout_ms (-1: no limit, 0: only
    // what is already there); the count, 0 when the time ran out, -1 at the end
    // of input or on failure.
    virtual int read(unsigned char *buf, int size, int timeout_ms) = 0;
    // Writes all the bytes in one write; 0, or -1 on failure.
    virtual int write(std::string_view bytes) = 0;
    // Rows of the visible screen, 0 when not known.
    virtual int rows() { return 0; }
    // Columns of the visible screen, 0 when not known.
    virtual int cols() { return 0; }
    // 1 once after the window changed its size (rows and cols tell the new one).
    virtual int resized() { return 0; }
};

// The controlling terminal (/dev/tty, else the standard input and output).
class TtyDevice : public TermDevice {
public:
    int open() override;
    void close() override;
    int read(unsigned char *buf, int size, int timeout_ms) override;
    int write(std::string_view bytes) override;
    int rows() override;
    int cols() override;
    int resized() override;
};

// Input from a script, output captured. Each script entry arrives as one burst:
// a read that waits a limited time (the Escape timeout) does not run on into the
// next entry, so an entry "\x1b" is a lone Escape. A read that does not wait at
// all sees the first entry (typed before the program started) but no later one:
// those come while the program waits for them without limit. An entry made by
// resize_to is no input: the window takes that size while the program waits.
class ScriptDevice : public TermDevice {
public:
    explicit ScriptDevice(std::vector<std::string> script, bool keep_output = true);
    int open() override;
    void close() override;
    int read(unsigned char *buf, int size, int timeout_ms) override;
    int write(std::string_view bytes) override;
    int rows() override { return rows_; }
    int cols() override { return cols_; }
    int resized() override;

    // A script entry that resizes the window to rows x cols.
    static std::string resize_to(int rows, int cols);
    // Everything written so far (when kept).
    const std::string &output() const { return out_; }
    // Number of write calls so far.
    int writes() const { return writes_; }
    // 1 while open.
    int is_open() const { return open_; }
    // Appends a burst to the script.
    void push(std::string burst) { script_.push_back(std::move(burst)); }
    // Called once when a read finds the script used up, before it returns -1.
    std::function<void()> on_end;
    // Rows and columns the device reports.
    int rows_ = 25;
    int cols_ = 80;

private:
    std::vector<std::string> script_;
    std::size_t entry_ = 0;  // script entry being read
    std::size_t pos_ = 0;    // bytes of that entry already read
    bool keep_;
    std::string out_;
    int writes_ = 0;
    int open_ = 0;
    int resized_ = 0;  // 1 after a resize entry, until resized() is asked
};

// Replaces the terminal device (the real terminal by default); the old one is
// closed first.
void term_set_device(std::unique_ptr<TermDevice> dev);
// The terminal device in use (made on first use).
TermDevice &term_device();
// Opens the device once for full-screen editing and arranges that it is put back
// at exit and on fatal signals; 0, or -1 when the terminal cannot be used.
int term_open();
// Puts the terminal back now (normal end); further output is not sent.
void term_close();
// 1 while the device is open for full-screen editing.
int term_is_open();
// on 1: SIGHUP and SIGTERM no longer end the program at once; they end the wait
// for keys (the read fails as on a lost terminal) and term_quit_signal tells which.
void term_defer_quit(int on);
// The SIGHUP or SIGTERM received while deferred, 0 when none.
int term_quit_signal();
// 1 once after the program was continued from a stop (the terminal was taken back
// and the screen must be drawn anew), else 0.
int term_take_resumed();
// Restores the real terminal from a signal handler: only async-signal-safe calls.
void term_restore_from_signal();
// Ends a wait for keys from a signal handler (async-signal-safe): the read of the
// real terminal returns with nothing read, so the caller can act on the signal.
void term_wake_from_signal();

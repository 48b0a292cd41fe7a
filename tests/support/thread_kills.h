#pragma once

#include <atomic>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace corvane::testing {

/// Counts, while alive, the threads the framework reports having killed. A
/// stop that times out kills its thread and says so in the framework's log,
/// which is the standard error stream when no logger is set; the copy of the
/// framework inside a loaded bundle writes to the same stream. Whatever is
/// written there still reaches it.
class ThreadKills {
public:
    ThreadKills() { std::cerr.rdbuf(&tee); }
    ~ThreadKills() { std::cerr.rdbuf(tee.original); }
    ThreadKills(const ThreadKills&) = delete;
    ThreadKills& operator=(const ThreadKills&) = delete;

    int count() const { return tee.kills.load(); }

private:
    class Tee : public std::streambuf {
    public:
        explicit Tee(std::streambuf* passOn) : original(passOn) {}

        std::streambuf* const original;
        std::atomic<int> kills{0};

    protected:
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            const char character = traits_type::to_char_type(c);
            xsputn(&character, 1);
            return c;
        }

        std::streamsize xsputn(const char* text, std::streamsize count) override {
            const std::lock_guard<std::mutex> guard(lock);
            for (std::streamsize i = 0; i < count; ++i) {
                if (text[i] != '\n') {
                    line += text[i];
                    continue;
                }
                if (line.find("killing thread") != std::string::npos)
                    ++kills;
                line.clear();
            }
            return original->sputn(text, count);
        }

        int sync() override { return original->pubsync(); }

    private:
        std::mutex lock;
        std::string line;
    };

    Tee tee{std::cerr.rdbuf()};
};

}  // namespace corvane::testing

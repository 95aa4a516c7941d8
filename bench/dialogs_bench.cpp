// Figures for the dialog engine (not part of CTest): dialog creation, the
// modal loop's answer time for a message posted from another thread, the
// processor time of an idle modal run, and registry lookups.
#include <stdio.h>

#include "runtime/controls/controls.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/strings/strings.h"

namespace {

// An entry point that only returns 0; it fills the program image that start_runtime takes, while
// main drives the whole run itself.
int32_t unused_entry(HINSTANCE, uint32_t, const wchar_t*, int32_t) { return 0; }
const program_image bench_program = {unused_entry, OPTION_BUILD_DEFAULT_FONTS, build_default_fonts,
                                     {nullptr, 0}, {nullptr, 0}};

// Performance counter divided by its frequency, so only differences mean anything: a counter of
// 30,000,000 at 10 MHz reads as 3.0 s.
double seconds_now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Kernel plus user time of the process in 100-nanosecond units, summed over all its threads;
// dividing by 1e7 turns 25,000,000 units into 2.5 s.
double process_cpu_seconds()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return static_cast<double>(k.QuadPart + u.QuadPart) / 1e7;
}

// The caption "bench" (5 units) goes on the temporary-string stack, which create_dialog consumes
// on every path; the result is a hidden 300 by 200 pixel dialog, or 0.
HWND new_dialog()
{
    push_owned(copy_wide_string(L"bench", 5));
    return create_dialog(KIND_PIXELS, nullptr, 10, 10, 300, 200, 0, 0);
}

// Numbers from WM_APP up, so they cannot be mistaken for the window system's own messages.
enum : uint32_t { STAMP = WM_APP + 1, STOP = WM_APP + 2 };

// The answer times of the modal loop, in seconds, filled by the callback.
struct latency_log {
    double posted_at = 0;
    double total = 0;
    double worst = 0;
    int count = 0;
};
latency_log g_latency;

// Each STAMP adds the time since its post, so the mean printed later is total divided by count;
// STOP ends the dialog, which lets show_dialog_modal return.
callback_result latency_callback(HWND dialog, uint32_t message, message_word, message_word)
{
    activation frame;
    if (message == STAMP) {
        double waited = seconds_now() - g_latency.posted_at;
        g_latency.total += waited;
        if (waited > g_latency.worst)
            g_latency.worst = waited;
        ++g_latency.count;
    } else if (message == STOP) {
        end_dialog(dialog, 0);
    }
    return 0;
}

// The 100 ms pause lets the modal loop start first; then 200 posts 5 ms apart, and STOP last,
// about 1.1 s in all.
DWORD WINAPI poster(void* parameter)
{
    HWND dialog = static_cast<HWND>(parameter);
    Sleep(100);
    for (int i = 0; i < 200; ++i) {
        g_latency.posted_at = seconds_now();
        PostMessageW(dialog, STAMP, 0, 0);
        Sleep(5);
    }
    PostMessageW(dialog, STOP, 0, 0);
    return 0;
}

// Processor time and wall time from the start of the idle run to its timer.
struct idle_log {
    double cpu_start = 0, wall_start = 0, cpu = 0, wall = 0;
};
idle_log g_idle;

// The timer fires after 2000 ms of an idle run, and its reading compares processor time to wall
// time, so a loop that polls shows up as a high share.
callback_result idle_callback(HWND dialog, uint32_t message, message_word, message_word)
{
    activation frame;
    if (message == WM_TIMER) {
        g_idle.cpu = process_cpu_seconds() - g_idle.cpu_start;
        g_idle.wall = seconds_now() - g_idle.wall_start;
        end_dialog(dialog, 0);
    }
    return 0;
}

}  // namespace

int main()
{
    start_runtime(bench_program);
    {
        activation frame;

        // One dialog made and destroyed before any timing, so a run that can make none stops with
        // 1 instead of timing failures.
        HWND probe = new_dialog();
        if (!probe) {
            printf("no dialog could be made: is there a display for this Wine prefix?\n");
            stop_runtime();
            return 1;
        }
        DestroyWindow(probe);

        const int dialogs = 200;
        // Per dialog is elapsed * 1000 / 200: 0.4 s for the loop prints 2.000 ms.
        double start = seconds_now();
        for (int i = 0; i < dialogs; ++i)
            DestroyWindow(new_dialog());
        double elapsed = seconds_now() - start;
        printf("create_dialog + DestroyWindow: %.3f ms per dialog (%d dialogs)\n",
               elapsed * 1000 / dialogs, dialogs);

        HWND dialog = new_dialog();
        HANDLE thread = CreateThread(nullptr, 0, poster, dialog, 0, nullptr);
        show_dialog_modal(dialog, latency_callback, nullptr);
        // The modal run ends on STOP, the poster's last post; waiting here lets the thread finish
        // before its handle is closed.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        // No STAMP handled means no mean to divide out.
        if (g_latency.count)
            printf("modal loop, message posted from another thread to callback: mean %.3f ms, worst %.3f ms (%d messages)\n",
                   g_latency.total * 1000 / g_latency.count, g_latency.worst * 1000, g_latency.count);

        dialog = new_dialog();
        SetTimer(dialog, 1, 2000, nullptr);
        g_idle.cpu_start = process_cpu_seconds();
        g_idle.wall_start = seconds_now();
        show_dialog_modal(dialog, idle_callback, nullptr);
        // The share is cpu / wall * 100: 0.02 s in 2.00 s prints 1.0%.
        printf("idle modal run, no owner (the loop waits for its next message): %.2f s of processor time in %.2f s (%.1f%% of one processor)\n",
               g_idle.cpu, g_idle.wall, 100 * g_idle.cpu / g_idle.wall);

        // Lookups in a registry of 1000 records (plain windows registered
        // by hand), the last registered found first.
        const int records = 1000;
        HWND windows[records];
        for (int i = 0; i < records; ++i) {
            windows[i] = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
            register_window(windows[i], nullptr, KIND_CONTROL, 5);
        }
        const int lookups = 100000;
        // Volatile, so every lookup's result is used and the loop cannot be dropped.
        volatile uintptr_t sink = 0;
        start = seconds_now();
        // i % records cycles evenly, each window found 100 times; 0.05 s prints 0.500 us per
        // lookup.
        for (int i = 0; i < lookups; ++i)
            sink = sink + reinterpret_cast<uintptr_t>(find_record(windows[i % records]));
        elapsed = seconds_now() - start;
        printf("find_record among %d records: %.3f us per lookup (uniform over the list)\n", records,
               elapsed * 1e6 / lookups);
        for (int i = 0; i < records; ++i) {
            // Each record is released while its window still exists, and only then is the window
            // destroyed.
            release_window_record(windows[i]);
            DestroyWindow(windows[i]);
        }
    }
    stop_runtime();
    return 0;
}

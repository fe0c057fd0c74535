/* CPU time of this process and of another process with its children (the database server: its
 * postmaster, every backend and helper it started, and those that have ended since), for the sale
 * benchmarks. Plain C: the bare programs and the keno driver share it. */
#ifndef KENO_BENCH_CPU_H
#define KENO_BENCH_CPU_H

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static inline double bench_now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static inline double bench_own_cpu_seconds(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6
         + (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec / 1e6;
}

/* Reads /proc/<pid>/stat: the parent and the CPU ticks of the process, with those of its ended
 * children when withEnded is set. Zero when the process is gone. */
static inline long long bench_process_ticks(long pid, long *parent, int withEnded)
{
    char path[64];
    char text[1024];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE *file = fopen(path, "r");
    if (!file)
        return 0;
    size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = '\0';
    /* The command name may hold blanks and parentheses: the fields start after the last ')'. */
    char *rest = strrchr(text, ')');
    if (!rest)
        return 0;
    char state = 0;
    long ppid = 0;
    unsigned long long utime = 0, stime = 0;
    long long cutime = 0, cstime = 0;
    if (sscanf(rest + 1, " %c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld", &state, &ppid,
               &utime, &stime, &cutime, &cstime) != 6)
        return 0;
    if (parent)
        *parent = ppid;
    return (long long)(utime + stime) + (withEnded ? cutime + cstime : 0);
}

/* CPU seconds the process pid and every child of it have used so far; 0 for pid 0. */
static inline double bench_tree_cpu_seconds(long pid)
{
    if (pid <= 0)
        return 0;
    long long ticks = bench_process_ticks(pid, NULL, 1);
    DIR *proc = opendir("/proc");
    if (proc) {
        struct dirent *entry;
        while ((entry = readdir(proc)) != NULL) {
            char *end = NULL;
            long child = strtol(entry->d_name, &end, 10);
            long parent = 0;
            if (*end != '\0' || child == pid)
                continue;
            long long childTicks = bench_process_ticks(child, &parent, 1);
            if (parent == pid)
                ticks += childTicks;
        }
        closedir(proc);
    }
    return (double)ticks / (double)sysconf(_SC_CLK_TCK);
}

/* The one line every sale program prints: what the benchmark script reads. */
static inline void bench_report(const char *what, long sales, double seconds, double ownCpu, double hostCpu,
                                double dbCpu)
{
    printf("{\"what\": \"%s\", \"sales\": %ld, \"seconds\": %.6f, \"cpu_seconds\": %.6f, "
           "\"host_cpu_seconds\": %.6f, \"db_cpu_seconds\": %.6f}\n",
           what, sales, seconds, ownCpu, hostCpu, dbCpu);
    fflush(stdout);
}

#endif

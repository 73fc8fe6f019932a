/*
 * Chooses a processor from the machine's logical processor count and binds a running std::thread
 * to it with a one-processor set through pthread_setaffinity_np.
 */
#include "acquisition/ProcessorAffinity.h"

#include "foundation/LoggingCategories.h"

#include <pthread.h>
#include <sched.h>

int ProcessorAffinity::processorFor(int processorCount, int processorOf8, int processorOf4)
{
    if (processorCount == 8)
        return processorOf8;
    if (processorCount == 4)
        return processorOf4;
    return -1;
}

bool ProcessorAffinity::pin(std::thread &thread, int processorOf8, int processorOf4)
{
    // Any count other than exactly 8 or 4, such as 6, or 0 when hardware_concurrency() cannot
    // tell, gives -1, and the thread runs unpinned.
    const int processor
        = processorFor(int(std::thread::hardware_concurrency()), processorOf8, processorOf4);
    if (processor < 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    const int error = pthread_setaffinity_np(thread.native_handle(), sizeof(set), &set);
    // A refused pin is only logged, and the thread keeps running unpinned.
    if (error != 0) {
        qCWarning(lcAcquisition) << "cannot pin the scanner thread to processor" << processor;
        return false;
    }
    return true;
}

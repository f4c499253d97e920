#include "platform/linux/streaming_thread_pool.h"

#include <gst/gst.h>

namespace kinetta {
namespace {

struct StreamingThreadPool {
    GstTaskPool parent;
    GWeakRef bus;  // where a thread that cannot start is reported
};

struct StreamingThreadPoolClass {
    GstTaskPoolClass parent_class;
};

G_DEFINE_TYPE(StreamingThreadPool, kinetta_streaming_thread_pool, GST_TYPE_TASK_POOL)

struct ThreadStart {
    GstTaskPoolFunction run;
    gpointer data;
};

gpointer run_on_new_thread(gpointer data) {
    const ThreadStart start = *static_cast<ThreadStart*>(data);
    delete static_cast<ThreadStart*>(data);
    start.run(start.data);
    return nullptr;
}

void report_thread_failure(StreamingThreadPool* pool) {
    GstBus* bus = static_cast<GstBus*>(g_weak_ref_get(&pool->bus));
    if (!bus) return;
    GError* error = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_THREAD,
                                        "a streaming thread could not start");
    gst_bus_post(bus, gst_message_new_error(GST_OBJECT(pool), error, nullptr));
    g_error_free(error);
    gst_object_unref(bus);
}

// A task asks for its thread holding its own lock, having marked itself
// running and taken a reference that its thread would give back on leaving.
// With no thread, that is done here, so that a join finds it ended: GStreamer
// leaves both as they are (a test in out_of_threads_test.cpp says so).
void leave_as_ended(GstTask* task) {
    task->running = FALSE;
    gst_object_unref(task);  // its pad still holds it
}

gpointer push(GstTaskPool* base, GstTaskPoolFunction run, gpointer data, GError** error) {
    auto* start = new ThreadStart{run, data};
    if (GThread* thread = g_thread_try_new(nullptr, run_on_new_thread, start, error)) return thread;
    delete start;
    if (GST_IS_TASK(data)) leave_as_ended(GST_TASK(data));
    report_thread_failure(reinterpret_cast<StreamingThreadPool*>(base));
    return nullptr;
}

void join(GstTaskPool*, gpointer id) { g_thread_join(static_cast<GThread*>(id)); }

// Threads are made on demand: nothing to prepare or clean up.
void prepare(GstTaskPool*, GError**) {}
void cleanup(GstTaskPool*) {}

void finalize(GObject* object) {
    g_weak_ref_clear(&reinterpret_cast<StreamingThreadPool*>(object)->bus);
    G_OBJECT_CLASS(kinetta_streaming_thread_pool_parent_class)->finalize(object);
}

void kinetta_streaming_thread_pool_class_init(StreamingThreadPoolClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = finalize;
    GstTaskPoolClass* pool_class = GST_TASK_POOL_CLASS(klass);
    pool_class->prepare = prepare;
    pool_class->cleanup = cleanup;
    pool_class->push = push;
    pool_class->join = join;
}

void kinetta_streaming_thread_pool_init(StreamingThreadPool* pool) {
    g_weak_ref_init(&pool->bus, nullptr);
}

// Runs on the thread that creates a task, before the task asks for a thread.
GstBusSyncReply give_new_tasks_the_pool(GstBus*, GstMessage* message, gpointer pool) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return GST_BUS_PASS;
    GstStreamStatusType type;
    GstElement* owner;
    gst_message_parse_stream_status(message, &type, &owner);
    const GValue* object = gst_message_get_stream_status_object(message);
    if (type == GST_STREAM_STATUS_TYPE_CREATE && object && G_VALUE_HOLDS(object, GST_TYPE_TASK)) {
        gst_task_set_pool(GST_TASK(g_value_get_object(object)), GST_TASK_POOL(pool));
    }
    return GST_BUS_PASS;
}

}  // namespace

void use_streaming_thread_pool(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    auto* pool = static_cast<StreamingThreadPool*>(
        g_object_new(kinetta_streaming_thread_pool_get_type(), nullptr));
    gst_object_ref_sink(pool);
    g_weak_ref_set(&pool->bus, bus);
    // The bus keeps the pool; the pool only looks the bus up, so neither
    // keeps the other alive.
    gst_bus_set_sync_handler(bus, give_new_tasks_the_pool, pool, gst_object_unref);
    gst_object_unref(bus);
}

}  // namespace kinetta

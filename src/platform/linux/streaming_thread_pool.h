#pragma once
// Streaming threads for one sound's pipeline. GStreamer's own pool leaves a
// task whose thread could not start marked as running, so stopping the
// pipeline then waits for it for ever. This pool starts each thread itself;
// one that cannot start is posted as an error on the pipeline's bus and its
// task is left as if it had ended.

typedef struct _GstElement GstElement;

namespace kinetta {

// Every task the pipeline creates from now on gets its thread from a pool of
// this kind. Call it before the pipeline leaves the NULL state.
void use_streaming_thread_pool(GstElement* pipeline);

}  // namespace kinetta

"""A private PulseAudio server whose only output is a null sink, so that what
the program plays can be seen as a stream and heard on the sink's monitor."""

import array
import os
import subprocess
import threading

from desktop_session import wait_for

SINK = "kinetta_e2e"
RATE = 22050


class NullAudioSink:
    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.socket = os.path.join(folder, "native")
        self.env = dict(os.environ, PULSE_SERVER=f"unix:{self.socket}", PULSE_RUNTIME_PATH=folder,
                        PULSE_STATE_PATH=folder)
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
             f"--load=module-null-sink sink_name={SINK}",
             f"--load=module-native-protocol-unix socket={self.socket} auth-anonymous=1"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the audio server", lambda: self._pactl("list", "short", "sinks").count(SINK) > 0, timeout=30)
        self._recorder = None
        self._captured = bytearray()

    def client_env(self):
        """What a program needs to play into this server's sink."""
        return {"PULSE_SERVER": self.env["PULSE_SERVER"], "PULSE_SINK": SINK}

    def _pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True).stdout

    def streams(self):
        """Streams playing into the sink now, one line each."""
        return [line for line in self._pactl("list", "short", "sink-inputs").splitlines() if line.strip()]

    def start_listening(self):
        """Records the sink's monitor from now on."""
        self._captured = bytearray()
        self._recorder = subprocess.Popen(
            ["parec", f"--device={SINK}.monitor", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._drain, args=(self._recorder,), daemon=True).start()

    def _drain(self, recorder):
        while True:
            chunk = recorder.stdout.read(4096)
            if not chunk:
                return
            self._captured.extend(chunk)

    def heard_seconds(self, threshold=500):
        """How much of the recording carried sound above a faint level."""
        samples = array.array("h")
        usable = len(self._captured) - len(self._captured) % 2
        samples.frombytes(bytes(self._captured[:usable]))
        window = RATE // 50
        loud = sum(1 for i in range(0, len(samples), window)
                   if max((abs(s) for s in samples[i:i + window]), default=0) > threshold)
        return loud * window / RATE

    def stop_listening(self):
        if self._recorder:
            self._recorder.terminate()
            self._recorder.wait(10)
            self._recorder = None

    def close(self):
        self.stop_listening()
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()

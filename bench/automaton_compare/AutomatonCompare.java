// The other side of bench/automaton_compare.sh: builds a random complete
// machine (every state sends every symbol to a random state, about one state
// in three accepts) and a copy with its states in another order, writes both
// as machine files for vostrel-cli, and times the library's minimize() and
// its equivalence test (subsetOf both ways) on them.
import dk.brics.automaton.Automaton;
import dk.brics.automaton.State;
import dk.brics.automaton.Transition;

import java.io.BufferedOutputStream;
import java.io.DataOutputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.util.Random;

public class AutomatonCompare {
    static int n, k;
    static int[] next;
    static boolean[] accepting;

    public static void main(String[] args) throws IOException {
        n = Integer.parseInt(args[0]);
        k = Integer.parseInt(args[1]);
        String folder = args[2];
        Random random = new Random(n * 31L + k);
        next = new int[n * k];
        accepting = new boolean[n];
        for (int i = 0; i < n * k; ++i) next[i] = random.nextInt(n);
        for (int i = 0; i < n; ++i) accepting[i] = random.nextInt(3) == 0;
        int[] identity = new int[n], shuffled = new int[n];
        for (int i = 0; i < n; ++i) identity[i] = shuffled[i] = i;
        for (int i = n - 1; i > 1; --i) {  // the first state stays first
            int j = 1 + random.nextInt(i);
            int t = shuffled[i]; shuffled[i] = shuffled[j]; shuffled[j] = t;
        }
        writeMachine(folder + "/machine.mch", identity);
        writeMachine(folder + "/copy.mch", shuffled);

        Automaton.setMinimization(Automaton.MINIMIZE_HOPCROFT);
        // The first round also warms up the compiler.
        for (int round = 1; round <= 3; ++round) {
            Automaton a = build(identity), b = build(shuffled), c = build(identity), d = build(identity);
            // The comparison first: on the largest machines minimize() may
            // not finish at all. Built beforehand, so only the work is timed.
            long compareStart = System.nanoTime();
            boolean equal = b.subsetOf(c) && d.subsetOf(b);
            long compared = System.nanoTime();
            System.out.printf("library, round %d: subsetOf both ways %.0f ms (%s)%n", round,
                              (compared - compareStart) / 1e6, equal ? "equivalent" : "different");
            long start = System.nanoTime();
            a.minimize();
            long minimized = System.nanoTime();
            System.out.printf("library, round %d: minimize %.0f ms (%d states)%n", round, (minimized - start) / 1e6,
                              a.getNumberOfStates());
        }
    }

    // States listed in the order given by order (order[0] = 0).
    static Automaton build(int[] order) {
        State[] states = new State[n];
        for (int i = 0; i < n; ++i) {
            states[i] = new State();
            states[i].setAccept(accepting[i]);
        }
        for (int i = 0; i < n; ++i)
            for (int a = 0; a < k; ++a) states[order[i]].addTransition(new Transition((char) ('a' + a), states[next[order[i] * k + a]]));
        Automaton automaton = new Automaton();
        automaton.setInitialState(states[0]);
        automaton.setDeterministic(true);
        return automaton;
    }

    static void writeMachine(String path, int[] order) throws IOException {
        int[] position = new int[n];
        for (int i = 0; i < n; ++i) position[order[i]] = i;
        try (DataOutputStream out = new DataOutputStream(new BufferedOutputStream(new FileOutputStream(path), 1 << 20))) {
            byte[] magic = "ZEM MACHINE FILE VERSION 1.0".getBytes("US-ASCII");
            int32(out, magic.length);
            out.write(magic);
            int16(out, 1);
            int32(out, n);
            for (int i = 0; i < n; ++i) {
                int32(out, i);
                int32(out, (i % 1000) * 200);
                int32(out, (i / 1000) * 200);
                out.writeByte(0);
                out.writeByte(accepting[order[i]] ? 1 : 0);
            }
            // One transition per target, symbols in ascending order.
            int count = 0;
            StringBuilder[] byTarget = new StringBuilder[k];
            int[] targets = new int[k];
            java.io.ByteArrayOutputStream events = new java.io.ByteArrayOutputStream();
            DataOutputStream ev = new DataOutputStream(events);
            for (int i = 0; i < n; ++i) {
                int distinct = 0;
                for (int a = 0; a < k; ++a) {
                    int t = position[next[order[i] * k + a]], g = 0;
                    while (g < distinct && targets[g] != t) ++g;
                    if (g == distinct) { targets[distinct] = t; byTarget[distinct++] = new StringBuilder(); }
                    byTarget[g].append((char) ('a' + a));
                }
                for (int g = 0; g < distinct; ++g) {
                    byte[] symbols = byTarget[g].toString().getBytes("US-ASCII");
                    int32(ev, count++);
                    int32(ev, i);
                    int32(ev, targets[g]);
                    int32(ev, symbols.length);
                    ev.write(symbols);
                    ev.writeLong(Long.reverseBytes(Double.doubleToLongBits(0.0)));
                    ev.writeByte(0);
                    int32(ev, 30);
                    ev.writeByte(1);
                    ev.writeByte(0);
                }
            }
            int16(out, 2);
            int32(out, count);
            events.writeTo(out);
            int16(out, 4);
            int32(out, k);
            for (int a = 0; a < k; ++a) out.writeByte('a' + a);
            out.writeLong(0);
        }
    }

    static void int32(DataOutputStream out, int v) throws IOException { out.writeInt(Integer.reverseBytes(v)); }
    static void int16(DataOutputStream out, int v) throws IOException { out.writeShort(Short.reverseBytes((short) v)); }
}

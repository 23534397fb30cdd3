// Expression -> minimal automaton in the library, in-process: reads the
// expression from a file, then builds and minimises it ROUNDS times.
// Prints "STATES MEDIAN_MS BEST_MS".
import dk.brics.automaton.Automaton;
import dk.brics.automaton.RegExp;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;

public class RegexCompare {
    public static void main(String[] args) throws Exception {
        String expression = new String(Files.readAllBytes(Paths.get(args[0])), StandardCharsets.ISO_8859_1);
        int rounds = Integer.parseInt(args[1]);
        double[] ms = new double[rounds];
        int states = 0;
        for (int i = 0; i < rounds; ++i) {
            long start = System.nanoTime();
            Automaton a = new RegExp(expression).toAutomaton();
            a.minimize();
            ms[i] = (System.nanoTime() - start) / 1e6;
            states = a.getNumberOfStates();
        }
        Arrays.sort(ms);
        System.out.println(states + " " + ms[rounds / 2] + " " + ms[0]);
    }
}

// Loads data for a view: the newest run wins, and the last good data stays while a new run goes.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

export interface AsyncData<T> {
  data: T | undefined;
  error: unknown;
  loading: boolean;
  reload: () => void;
}

export function useAsync<T>(load: () => Promise<T>, deps: readonly unknown[]): AsyncData<T> {
  const [state, setState] = useState<{ data: T | undefined; error: unknown; loading: boolean }>({ data: undefined, error: null, loading: true });
  const [round, setRound] = useState(0);
  const latest = useRef(0);
  const loader = useRef(load);
  loader.current = load;
  useEffect(() => {
    const run = ++latest.current;
    setState((current) => ({ ...current, loading: true, error: null }));
    Promise.resolve()
      .then(() => loader.current())
      .then(
        (data) => run === latest.current && setState({ data, error: null, loading: false }),
        (error: unknown) => run === latest.current && setState((current) => ({ ...current, error, loading: false })),
      );
  }, [...deps, round]);
  const reload = useCallback(() => setRound((value) => value + 1), []);
  return { ...state, reload };
}

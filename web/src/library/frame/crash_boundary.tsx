// Catches a failure while drawing and offers to try again or to copy what went wrong.
import { Component, type ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { copyText } from '../helpers/clipboard';
import { storedLocale, translate } from '../i18n';

export function crashDetails(error: unknown): string {
  const failure = error instanceof Error ? error : new Error(String(error));
  return `${failure.name || 'Error'}: ${failure.message}${failure.stack ? `\n${failure.stack}` : ''}`;
}

function CrashScreen(props: { error: unknown; retry: () => void }) {
  const language = storedLocale();
  const text = (key: string) => translate(language, key);
  const [copied, setCopied] = useState(false);
  const failure = props.error instanceof Error ? props.error : new Error(String(props.error));
  return (
    <div class="crash" role="alert">
      <h1>{text('errors.crashTitle')}</h1>
      <p>{text('errors.crashBody')}</p>
      <div class="crash-actions">
        <button type="button" class="button primary" onClick={props.retry}>
          {text('common.retry')}
        </button>
        <button type="button" class="button" onClick={() => void copyText(crashDetails(props.error)).then(setCopied)}>
          {text(copied ? 'errors.copied' : 'errors.copyDetails')}
        </button>
      </div>
      <details>
        <summary>{text('errors.crashDetails')}</summary>
        <pre>
          {failure.name || 'Error'}: {failure.message}
        </pre>
      </details>
    </div>
  );
}

export class CrashBoundary extends Component<{ children?: ComponentChildren }, { error: unknown }> {
  override state = { error: null as unknown };

  override componentDidCatch(error: unknown) {
    console.error('Library crashed', error);
    this.setState({ error });
  }

  override render() {
    if (this.state.error) return <CrashScreen error={this.state.error} retry={() => this.setState({ error: null })} />;
    return this.props.children;
  }
}

// Stands in for a view that is not part of this page yet, so its route and navigation work.
import { useI18n } from '../i18n';

export function PlaceholderView(props: { route: string; titleKey: string }) {
  const { t } = useI18n();
  return (
    <div class="view placeholder-view" data-placeholder={props.route}>
      <header class="view-head">
        <h1>{t(props.titleKey)}</h1>
      </header>
    </div>
  );
}
